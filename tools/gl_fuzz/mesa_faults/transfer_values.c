/* Pixel paths on which Mesa gives values other than OpenGL's under a pixel transfer, each
 * inside its own memory (index, color, stencil), and one on which it gives OpenGL's (depth).
 * See README.md beside this file.
 *
 *   gcc -O1 -Wall -o transfer_values transfer_values.c $(sdl2-config --cflags --libs) -lGL -lm
 *   xvfb-run -a ./transfer_values index     (DrawPixels of COLOR_INDEX: shift and offset)
 *   xvfb-run -a ./transfer_values color     (ReadPixels of colour: scale and bias)
 *   xvfb-run -a ./transfer_values stencil   (ReadPixels of STENCIL_INDEX as floats)
 *   xvfb-run -a ./transfer_values depth     (DrawPixels of DEPTH_COMPONENT: scale and bias, right)
 *   xvfb-run -a ./transfer_values stencil-shift   (ReadPixels of STENCIL_INDEX under a shift of 32 or more)
 *
 * Each line gives what this Mesa gave and, after "OpenGL:", what OpenGL defines. */
#define GL_GLEXT_PROTOTYPES
#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

/* Index i of the four I_TO maps (16 entries) gives i / 15: the red drawn tells the entry. */
static void index_case(const char *transfer, GLenum pname, GLint value, int opengl_entry)
{
    static const GLenum maps[4] = {GL_PIXEL_MAP_I_TO_R, GL_PIXEL_MAP_I_TO_G, GL_PIXEL_MAP_I_TO_B,
                                   GL_PIXEL_MAP_I_TO_A};
    GLfloat map[16], red = -1;
    GLubyte index = 5;
    for (int i = 0; i < 16; i++)
        map[i] = i / 15.0f;
    for (int m = 0; m < 4; m++)
        glPixelMapfv(maps[m], 16, map);
    glClear(GL_COLOR_BUFFER_BIT);
    glPixelTransferi(pname, value);
    glWindowPos2i(0, 0);
    glDrawPixels(1, 1, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, &index);
    glPixelTransferi(pname, 0);
    glReadPixels(0, 0, 1, 1, GL_RED, GL_FLOAT, &red);
    printf("index 5 under %s: drew map[%ld]; OpenGL: map[%d]\n", transfer, lroundf(red * 15), opengl_entry);
}

static void color_case(const char *transfer, GLenum pname, GLfloat value)
{
    GLfloat rgba[4] = {-1, -1, -1, -1};
    glClearColor(0.8f, 0.2f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glPixelTransferf(pname, value);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, rgba);
    glPixelTransferf(pname, pname == GL_RED_SCALE ? 1 : 0);
    printf("red 0.8 under %s: read %g; OpenGL: %g\n", transfer, rgba[0], fminf(rgba[0], 1));
}

static void stencil_case(const char *transfer, GLenum pname, GLint value, GLfloat opengl)
{
    GLfloat stencil = -1;
    glClearStencil(200);
    glClear(GL_STENCIL_BUFFER_BIT);
    glPixelTransferi(pname, value);
    glReadPixels(0, 0, 1, 1, GL_STENCIL_INDEX, GL_FLOAT, &stencil);
    glPixelTransferi(pname, 0);
    printf("stencil 200 under %s, read as floats: %g; OpenGL: %g\n", transfer, stencil, opengl);
}

/* Stencil 3 read as unsigned bytes under INDEX_OFFSET 5 and a shift: OpenGL gives
 * ((3 << shift) + 5) & 255, which is 5 for every shift of 8 or more. */
static void stencil_shift_case(GLint shift)
{
    GLubyte stencil = 0;
    glClearStencil(3);
    glClear(GL_STENCIL_BUFFER_BIT);
    glPixelTransferi(GL_INDEX_OFFSET, 5);
    glPixelTransferi(GL_INDEX_SHIFT, shift);
    glReadPixels(0, 0, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    glPixelTransferi(GL_INDEX_SHIFT, 0);
    glPixelTransferi(GL_INDEX_OFFSET, 0);
    printf("stencil 3 under INDEX_SHIFT %d, INDEX_OFFSET 5: read %d; OpenGL: 5\n", shift, stencil);
}

/* Depth 0.25 drawn under DEPTH_SCALE 0.5 and DEPTH_BIAS 0.25 over a cleared depth of 1, and
 * read back under the default transfer or, with `read_under_transfer`, under the same one. */
static void depth_case(int depth_test, int read_under_transfer, const char *opengl)
{
    GLfloat depth = 0.25f, read = -1;
    glClearDepth(1);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (depth_test)
        glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glPixelTransferf(GL_DEPTH_SCALE, 0.5f);
    glPixelTransferf(GL_DEPTH_BIAS, 0.25f);
    glWindowPos2i(0, 0);
    glDrawPixels(1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    glDisable(GL_DEPTH_TEST);
    if (!read_under_transfer) {
        glPixelTransferf(GL_DEPTH_SCALE, 1);
        glPixelTransferf(GL_DEPTH_BIAS, 0);
    }
    glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &read);
    glPixelTransferf(GL_DEPTH_SCALE, 1);
    glPixelTransferf(GL_DEPTH_BIAS, 0);
    printf("depth 0.25 under DEPTH_SCALE 0.5, DEPTH_BIAS 0.25, depth test %s, read under %s transfer: %g; "
           "OpenGL: %s\n", depth_test ? "on" : "off", read_under_transfer ? "the same" : "the default", read, opengl);
}

int main(int argc, char **argv)
{
    const char *which = argc > 1 ? argv[1] : "";
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 2;
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window *window = SDL_CreateWindow("values", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) {
        fprintf(stderr, "no OpenGL context: %s\n", SDL_GetError());
        return 2;
    }
    printf("%s | %s\n", (const char *)glGetString(GL_RENDERER), (const char *)glGetString(GL_VERSION));
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    if (!strcmp(which, "index")) {
        index_case("INDEX_SHIFT 1", GL_INDEX_SHIFT, 1, 10);
        index_case("INDEX_OFFSET 3", GL_INDEX_OFFSET, 3, 8);
    } else if (!strcmp(which, "color")) {
        color_case("RED_SCALE 2", GL_RED_SCALE, 2);
        color_case("RED_BIAS 0.5", GL_RED_BIAS, 0.5f);
    } else if (!strcmp(which, "stencil")) {
        stencil_case("INDEX_OFFSET 300", GL_INDEX_OFFSET, 300, 500);
        stencil_case("INDEX_SHIFT 2", GL_INDEX_SHIFT, 2, 800);
    } else if (!strcmp(which, "depth")) {
        depth_case(1, 0, "0.375");
        depth_case(0, 0, "1 (no depth test: no depth written)");
        depth_case(0, 1, "0.75 (nothing written: 1 x 0.5 + 0.25)");
    } else if (!strcmp(which, "stencil-shift")) {
        for (GLint shift = 31; shift <= 34; shift++)
            stencil_shift_case(shift);
        stencil_shift_case(52);
        stencil_shift_case(64);
        stencil_shift_case(100);
    } else {
        fprintf(stderr, "usage: %s index|color|stencil|depth|stencil-shift\n", argv[0]);
        return 2;
    }
    printf("error 0x%x\n", glGetError());
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
