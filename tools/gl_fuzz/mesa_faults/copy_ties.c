/* Where this Mesa's zoomed glCopyPixels puts source pixels, against OpenGL's rule: a window
 * pixel gets the source pixel whose zoomed rectangle from the raster position holds the
 * pixel's centre, a centre on an edge counting for the rectangle on its right (above it).
 * At a zoom of 1/2^k every centre from a whole-number raster position lies on an edge.
 *
 *   gcc -O1 -Wall -o copy_ties copy_ties.c $(sdl2-config --cflags --libs) -lGL -lm
 *   PW=64 PH=48 xvfb-run -a ./copy_ties X Y WIDTH HEIGHT ZOOM_X ZOOM_Y RASTER_X RASTER_Y
 *
 * The window (PW x PH, 1024 x 768 by default) holds pixels that name their column and row;
 * the copy goes to (RASTER_X, RASTER_Y), and the window pixels whose source lies inside the
 * window are compared with the rule. See README.md beside this file. */
#define GL_GLEXT_PROTOTYPES
#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
static int W = 1024, H = 768;
static long rule(double c, double r, double z, long n) { /* source index whose zoomed span holds the centre c + 0.5 */
  double u = (c + 0.5 - r) / z;
  long i = z > 0 ? (long)floor(u) : (long)ceil(u) - 1;
  return i >= 0 && i < n ? i : -1;
}
int main(int argc, char **argv) {
  if (argc < 9) {
    fprintf(stderr, "usage: %s x y width height zoom_x zoom_y raster_x raster_y\n", argv[0]);
    return 2;
  }
  int sx = atoi(argv[1]), sy = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
  float zx = atof(argv[5]), zy = atof(argv[6]);
  double rx = atof(argv[7]), ry = atof(argv[8]);
  if (getenv("PW")) W = atoi(getenv("PW")), H = atoi(getenv("PH"));
  SDL_Init(SDL_INIT_VIDEO);
  SDL_Window *win = SDL_CreateWindow("p", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GL_CreateContext(win);
  glDrawBuffer(GL_BACK); glReadBuffer(GL_BACK);
  unsigned char *px = calloc(W * H, 4), *got = calloc(W * H, 4);
  for (int y = 0; y < H; ++y) for (int x = 0; x < W; ++x) {
    unsigned char *p = px + (y * W + x) * 4; p[0] = x & 255; p[1] = x >> 8 | (y & 7) << 5; p[2] = y & 255; p[3] = 255; p[1] |= (y >> 8) << 3;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1); glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glWindowPos2i(0, 0); glDrawPixels(W, H, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glPixelZoom(zx, zy);
  glWindowPos2f((float)rx, (float)ry);
  glCopyPixels(sx, sy, w, h, GL_COLOR);
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, got);
  long wrong = 0, checked = 0; int shown = 0;
  for (int y = 0; y < H; ++y) for (int x = 0; x < W; ++x) {
    long i = rule(x, rx, zx, w), j = rule(y, ry, zy, h);
    if (i < 0 || j < 0 || sx + i < 0 || sx + i >= W || sy + j < 0 || sy + j >= H) continue;
    ++checked;
    unsigned char *g = got + (y * W + x) * 4, *want = px + ((sy + j) * W + sx + i) * 4;
    if (g[0] != want[0] || g[1] != want[1] || g[2] != want[2]) {
      if (shown++ < 4) printf("  (%d,%d): got column %d row %d, rule %ld, %ld\n", x, y, g[0] | (g[1] & 7) << 8, g[2] | (g[1] >> 3 & 3) << 8, sx + i, sy + j);
      ++wrong;
    }
  }
  printf("copy (%d,%d %dx%d) zoom %g,%g at (%.10g,%.10g): %ld of %ld pixels not by the rule, error 0x%x\n", sx, sy, w, h, zx, zy, rx, ry, wrong, checked, glGetError());
  return 0;
}
