/* Values this Mesa's glCopyPixels and glDrawPixels give that are not OpenGL's, inside its
 * own memory: the binding passes them on as it passes any value OpenGL gives. See
 * README.md beside this file.
 *
 *   gcc -O1 -Wall -o copy_values copy_values.c $(sdl2-config --cflags --libs) -lGL -lm
 *   xvfb-run -a ./copy_values depth-color   (CopyPixels of DEPTH: the colour of its fragments)
 *   xvfb-run -a ./copy_values fraction      (zoomed copies and draws at a fractional raster position)
 *   xvfb-run -a ./copy_values huge          (a 100000 x 100000 source at zoom 1)
 *   xvfb-run -a ./copy_values depth-route   (depth read as floats and drawn again, against the copy) */
#define GL_GLEXT_PROTOTYPES
#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { W = 256, H = 192 };
static GLubyte pattern[W * H * 4], got[W * H * 4], want[W * H * 4];

/* Every pixel a colour of its own. */
static void fill(void)
{
    for (int i = 0; i < W * H; i++) {
        pattern[i * 4] = (GLubyte)(i % W);
        pattern[i * 4 + 1] = (GLubyte)(i / W);
        pattern[i * 4 + 2] = (GLubyte)(i * 7);
        pattern[i * 4 + 3] = 255;
    }
    glPixelZoom(1, 1);
    glWindowPos2i(0, 0);
    glDrawPixels(W, H, GL_RGBA, GL_UNSIGNED_BYTE, pattern);
}

static void window_pixels(GLubyte *into) { glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, into); }

/* The source pixel that OpenGL's zoom rule puts at window coordinate w (pixel centre w + 0.5)
 * for a raster coordinate r and zoom z > 0, or -1. */
static int source_of(int w, float r, float z, int n)
{
    double i = floor((w + 0.5 - r) / z);
    return i >= 0 && i < n ? (int)i : -1;
}

/* A 16 x 16 source at (0, 0) copied or drawn at (40.5, 60.25) with zoom 1.5, 2.5: the window
 * pixels whose colour is not the source pixel OpenGL's rule names (or the cleared one). */
static void fraction(int draw, float rx, float ry, float zx, float zy)
{
    fill();
    window_pixels(want);
    glPixelZoom(zx, zy);
    glWindowPos2f(rx, ry);
    if (draw)
        glDrawPixels(16, 16, GL_RGBA, GL_UNSIGNED_BYTE, want);  /* rows of W: the first 16 of each */
    else
        glCopyPixels(0, 0, 16, 16, GL_COLOR);
    window_pixels(got);
    int wrong = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int sx = source_of(x, rx, zx, 16), sy = source_of(y, ry, zy, 16);
            const GLubyte *w = sx < 0 || sy < 0 ? &want[(y * W + x) * 4]
                               : draw ? &want[(sy * 16 + sx) * 4] : &want[(sy * W + sx) * 4];
            if (memcmp(w, &got[(y * W + x) * 4], 4))
                wrong++;
        }
    printf("%s of 16 x 16 to (%g, %g), zoom %g, %g: %d window pixels not as OpenGL's zoom rule puts them\n",
           draw ? "DrawPixels" : "CopyPixels", rx, ry, zx, zy, wrong);
}

int main(int argc, char **argv)
{
    const char *which = argc > 1 ? argv[1] : "";
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 2;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window *window = SDL_CreateWindow("values", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) {
        fprintf(stderr, "no OpenGL context: %s\n", SDL_GetError());
        return 2;
    }
    printf("%s | %s\n", (const char *)glGetString(GL_RENDERER), (const char *)glGetString(GL_VERSION));
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!strcmp(which, "depth-color")) {
        GLfloat depth = 0.5f, rgba[4];
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glColor4f(1, 0, 0, 1);
        glWindowPos2i(10, 10);  /* raster colour red */
        glColor4f(0, 1, 0, 1);  /* current colour green */
        glCopyPixels(0, 0, 1, 1, GL_DEPTH);
        glReadPixels(10, 10, 1, 1, GL_RGBA, GL_FLOAT, rgba);
        printf("CopyPixels of DEPTH: colour %g %g %g; OpenGL: 1 0 0 (the raster colour)\n", rgba[0], rgba[1], rgba[2]);
        glColor4f(1, 0, 0, 1);
        glWindowPos2i(20, 10);
        glColor4f(0, 1, 0, 1);
        glDrawPixels(1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        glReadPixels(20, 10, 1, 1, GL_RGBA, GL_FLOAT, rgba);
        printf("DrawPixels of DEPTH_COMPONENT: colour %g %g %g; OpenGL: 1 0 0\n", rgba[0], rgba[1], rgba[2]);
    } else if (!strcmp(which, "fraction")) {
        fraction(0, 40, 60, 2, 3);  /* integer raster position and zoom: as the rule puts them */
        fraction(1, 40, 60, 2, 3);
        fraction(0, 40.5f, 60.25f, 1.5f, 2.5f);
        fraction(1, 40.5f, 60.25f, 1.5f, 2.5f);
    } else if (!strcmp(which, "huge")) {
        /* The part inside the window lands where the window's own copy puts it. */
        fill();
        glWindowPos2i(10, 20);
        glCopyPixels(0, 0, W, H, GL_COLOR);
        window_pixels(want);
        fill();
        glWindowPos2i(10, 20);
        glCopyPixels(0, 0, 100000, 100000, GL_COLOR);
        window_pixels(got);
        int wrong = 0, kept = 0;
        for (int y = 20; y < H; y++)
            for (int x = 10; x < W; x++)
                kept += !memcmp(&pattern[(y * W + x) * 4], &got[(y * W + x) * 4], 4);
        for (int y = 20; y < H; y++)
            for (int x = 10; x < W; x++)
                if (memcmp(&want[(y * W + x) * 4], &got[(y * W + x) * 4], 4))
                    wrong++;
        printf("CopyPixels of 100000 x 100000 at zoom 1 to (10, 20): %d of the %d window pixels that the "
               "window's own pixels reach differ from the copy of %d x %d (%d left as they were)\n", wrong,
               (W - 10) * (H - 20), W, H, kept);
    } else if (!strcmp(which, "depth-route")) {
        static GLfloat depth[W * H], read[64 * 64];
        static GLuint copied[64 * 64], redrawn[64 * 64];
        for (int i = 0; i < W * H; i++)
            depth[i] = (GLfloat)(i * 2654435761u % 16777216u) / 16777215.0f;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glWindowPos2i(0, 0);
        glDrawPixels(W, H, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
        glWindowPos2i(100, 0);
        glCopyPixels(0, 0, 64, 64, GL_DEPTH);
        glReadPixels(0, 0, 64, 64, GL_DEPTH_COMPONENT, GL_FLOAT, read);
        glWindowPos2i(180, 0);
        glDrawPixels(64, 64, GL_DEPTH_COMPONENT, GL_FLOAT, read);
        glReadPixels(100, 0, 64, 64, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, copied);
        glReadPixels(180, 0, 64, 64, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, redrawn);
        int differ = 0;
        long most = 0;
        for (int i = 0; i < 64 * 64; i++) {
            long d = labs((long)(copied[i] >> 8) - (long)(redrawn[i] >> 8));
            differ += d != 0;
            most = d > most ? d : most;
        }
        printf("depth read as floats and drawn again: %d of 4096 pixels differ from CopyPixels, by up to %ld "
               "steps of 2^-24\n", differ, most);
    } else {
        fprintf(stderr, "usage: %s depth-color|fraction|huge|depth-route\n", argv[0]);
        return 2;
    }
    printf("error 0x%x\n", glGetError());
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
