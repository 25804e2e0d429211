// The plain side of the draw-cost benchmark: a bare SDL2 + OpenGL program with the C
// library's allocator as it comes, doing each pass what the game's side (stage.lua beside
// this file) has the engine do: poll events, clear colour, depth and stencil, draw, keep a
// copy of the finished frame in a pixel-pack buffer (the front buffer reads back black on
// llvmpipe), swap, and for the screenshot work write that copy as an RGBA PNG. It takes
// the same rounds on the same descriptors, and answers with the same two times per pass:
// plain <command fd> <result fd>.
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int const kWidth = 1024, kHeight = 768, kQuads = 1000;

struct Quads {
  std::vector<GLdouble> vertices, colours;  // the binding's arrays hold doubles too
};

void corner(int i, double* x, double* y) {
  *x = (i % 40) * 25 + 4;
  *y = std::floor(i / 40) * 30 + 4;
}

void colour(int i, double* rgb) {
  rgb[0] = (i % 7) / 6.0;
  rgb[1] = (i % 11) / 10.0;
  rgb[2] = (i % 13) / 12.0;
}

Quads makeQuads() {
  Quads q;
  for (int i = 0; i < kQuads; ++i) {
    double x, y, rgb[3];
    corner(i, &x, &y);
    colour(i, rgb);
    double const corners[8] = {x, y, x + 16, y, x + 16, y + 16, x, y + 16};
    q.vertices.insert(q.vertices.end(), corners, corners + 8);
    for (int v = 0; v < 4; ++v) q.colours.insert(q.colours.end(), rgb, rgb + 3);
  }
  return q;
}

void drawImmediate() {
  glBegin(GL_QUADS);
  for (int i = 0; i < kQuads; ++i) {
    double x, y, rgb[3];
    corner(i, &x, &y);
    colour(i, rgb);
    glColor3d(rgb[0], rgb[1], rgb[2]);
    glVertex2d(x, y);
    glVertex2d(x + 16, y);
    glVertex2d(x + 16, y + 16);
    glVertex2d(x, y + 16);
  }
  glEnd();
}

void drawArrays(Quads const& q) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glDrawArrays(GL_QUADS, 0, 4 * kQuads);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void keepFrame(GLuint buffer) {
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
  glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

bool writePng(char const* path, std::vector<png_bytep> const& rows) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// The kept copy, upright and opaque, as a PNG, in a buffer made for the shot.
bool screenshot(GLuint buffer) {
  std::vector<unsigned char> rgba(size_t(kWidth) * kHeight * 4, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
  auto const* bgra = static_cast<unsigned char const*>(glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
  if (!bgra) return false;
  for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
    rgba[4 * i + 0] = bgra[4 * i + 2];
    rgba[4 * i + 1] = bgra[4 * i + 1];
    rgba[4 * i + 2] = bgra[4 * i + 0];
    rgba[4 * i + 3] = 255;
  }
  glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  std::vector<png_bytep> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) rows[y] = rgba.data() + size_t(kHeight - 1 - y) * kWidth * 4;
  return writePng("shot.png", rows);
}

SDL_Window* openWindow() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_Window* window = SDL_CreateWindow("plain", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window || !SDL_GL_CreateContext(window)) return nullptr;
  SDL_GL_SetSwapInterval(0);
  return window;
}

// The state the engine sets before each frame draws: pixel coordinates, blending.
void setUpDrawing(Quads const& q) {
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, kHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glVertexPointer(2, GL_DOUBLE, 0, q.vertices.data());
  glColorPointer(3, GL_DOUBLE, 0, q.colours.data());
}

// Processor time of all the program's threads (the renderer's among them), in milliseconds.
double cpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

bool readLine(int fd, std::string* line) {
  line->clear();
  char c;
  while (read(fd, &c, 1) == 1) {
    if (c == '\n') return true;
    *line += c;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int command_fd = std::atoi(argv[1]), result_fd = std::atoi(argv[2]);
  SDL_Window* window = openWindow();
  if (!window) return 1;
  Quads quads = makeQuads();
  setUpDrawing(quads);
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
  glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(kWidth) * kHeight * 4, nullptr, GL_STREAM_READ);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  char work[32];
  int frames = 0;
  std::string line;
  while (readLine(command_fd, &line) && std::sscanf(line.c_str(), "%31s %d", work, &frames) == 2) {
    std::string const kind = work;
    SDL_RaiseWindow(window);  // X copies only what is not covered
    auto start = std::chrono::steady_clock::now();
    double start_cpu = cpuMs();
    for (int i = 0; i < frames; ++i) {
      SDL_Event event;
      while (SDL_PollEvent(&event)) {
      }
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      if (kind == "immediate") drawImmediate();
      if (kind == "arrays") drawArrays(quads);
      keepFrame(buffer);
      SDL_GL_SwapWindow(window);
      if (kind == "screenshot" && !screenshot(buffer)) return 1;
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
    std::string answer = std::to_string(ms) + " " + std::to_string((cpuMs() - start_cpu) / frames) + "\n";
    if (write(result_fd, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) return 1;
  }
  SDL_Quit();
  return 0;
}
