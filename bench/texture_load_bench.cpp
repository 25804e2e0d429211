// What the engine's texture load (the script function Texture: file search, PNG decode,
// upload) costs for a 1024 x 1024 RGBA PNG, beside a plain program doing the same work with
// libpng's classic reader and glTexImage2D, in the same process. Run under a display:
//   cmake --build build --target benchmarks &&
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/benchmarks --benchmark_filter=TextureLoad
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vorn/log.h"
#include "vorn/window.h"
#include "zemble/texture.h"

namespace {

constexpr int kSide = 1024;
constexpr int kRounds = 5, kLoadsPerRound = 5;
constexpr double kTarget = 1.1;

// A texture-like picture: smooth gradients with a little noise, so the file compresses
// about as well as painted game art does.
std::vector<unsigned char> picture() {
  std::vector<unsigned char> rgba(static_cast<size_t>(kSide) * kSide * 4);
  unsigned noise = 12345;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      noise = noise * 1103515245u + 12345u;
      unsigned char* p = &rgba[(static_cast<size_t>(y) * kSide + x) * 4];
      unsigned grain = (noise >> 16) & 7;
      p[0] = static_cast<unsigned char>(x / 4 + grain);
      p[1] = static_cast<unsigned char>(y / 4 + grain);
      p[2] = static_cast<unsigned char>(((x ^ y) & 0xF0) + grain);
      p[3] = static_cast<unsigned char>(x < 64 || y < 64 ? 0 : 255);
    }
  return rgba;
}

bool writePicture(char const* path) {
  std::vector<unsigned char> rgba = picture();
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png.height = kSide;
  png.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&png, path, 0, rgba.data(), 0, nullptr);
}

double millisecondsOf(void (*load)(std::string const&), std::string const& path) {
  auto start = std::chrono::steady_clock::now();
  load(path);
  glFinish();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The engine: Texture("bench") finds data/bench.png, decodes it and uploads it.
void engineLoad(std::string const&) { delete GetTex("bench"); }

// The plain program: libpng's classic reader into one buffer, then one glTexImage2D.
void plainLoad(std::string const& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  unsigned char* pixels = nullptr;
  png_bytep rows[kSide];
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_init_io(png, file);
  png_read_info(png, info);
  png_read_update_info(png, info);
  size_t row_bytes = png_get_rowbytes(png, info);
  pixels = static_cast<unsigned char*>(std::malloc(row_bytes * kSide));
  for (int y = 0; y < kSide; ++y) rows[y] = pixels + y * row_bytes;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &name);
  std::free(pixels);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void quietLog(std::string const&) {}

void BM_TextureLoad1024Png(benchmark::State& state) {
  static bool opened = window()->Create(64, 48, false, VornWindowSettings{0, false, 24, 8, 4.f / 3, 3.f / 4});
  if (!opened) return state.SkipWithError("no OpenGL window (run under a display)");
  char dir[] = "/tmp/texture-bench-XXXXXX";
  char cwd[PATH_MAX];
  if (!mkdtemp(dir) || !getcwd(cwd, sizeof cwd) || chdir(dir) != 0 || mkdir("data", 0700) != 0 ||
      !writePicture("data/bench.png"))
    return state.SkipWithError("cannot write the picture");
  std::string const path = std::string(dir) + "/data/bench.png";
  LogToFunction(quietLog, false);  // Texture logs the working directory on every call
  for (auto _ : state) {
    millisecondsOf(engineLoad, path), millisecondsOf(plainLoad, path);  // warm the file cache and the driver
    std::vector<double> engine, plain;
    for (int round = 0; round < kRounds; ++round)
      for (int i = 0; i < kLoadsPerRound; ++i) {
        // Alternate which goes first, so neither always finds the other's caches.
        bool engine_first = (round + i) % 2 == 0;
        if (engine_first) engine.push_back(millisecondsOf(engineLoad, path));
        plain.push_back(millisecondsOf(plainLoad, path));
        if (!engine_first) engine.push_back(millisecondsOf(engineLoad, path));
      }
    double ratio = median(engine) / median(plain);
    std::printf("\n1024x1024 RGBA PNG texture load, medians of %d loads each:\n", kRounds * kLoadsPerRound);
    std::printf("  engine (Texture)          %7.2f ms (%.2f to %.2f)\n", median(engine),
                *std::min_element(engine.begin(), engine.end()), *std::max_element(engine.begin(), engine.end()));
    std::printf("  libpng + glTexImage2D     %7.2f ms (%.2f to %.2f)\n", median(plain),
                *std::min_element(plain.begin(), plain.end()), *std::max_element(plain.begin(), plain.end()));
    std::printf("  ratio %.3fx (target <= %.1fx): %s\n", ratio, kTarget, ratio <= kTarget ? "met" : "NOT met");
    state.counters["engine_ms"] = median(engine);
    state.counters["libpng_ms"] = median(plain);
    state.counters["ratio"] = ratio;
  }
  LogToFunction(nullptr, true);
  unlink("data/bench.png");
  rmdir("data");
  if (chdir(cwd) != 0) state.SkipWithError("cannot return to the working directory");
  rmdir(dir);
}
BENCHMARK(BM_TextureLoad1024Png)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
