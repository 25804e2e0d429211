/* A current value (glColor, glTexCoord) that Mesa still holds in its vertex buffer when a
 * push of an attribute group, of any group, comes after a glPushAttrib(GL_CURRENT_BIT): the
 * outer glPopAttrib then does not give back the pushed colour, and the unflushed one stays.
 * A current-state query or a glBegin/glEnd before the nested push flushes the value, and the
 * pop is right. See README.md beside this file.
 *
 *   gcc -O1 -Wall -o unflushed_current unflushed_current.c $(sdl2-config --cflags --libs) -lGL
 *   xvfb-run -a ./unflushed_current
 *
 * Each line: white pushed with GL_CURRENT_BIT, then the value set to green, then a flush
 * (or none), then a nested push and its pop (or a change under the nested push), then the
 * outer pop; the colour (or texture coordinates) read after it, and OpenGL's. */
#define GL_GLEXT_PROTOTYPES
#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <stdio.h>
#include <string.h>

enum flush { NONE, QUERY_COLOR, QUERY_TEXCOORD, BEGIN_END, GET_ERROR, PIXEL_TRANSFER, QUERY_DEPTH, QUERY_LIST };
static const char *const flush_names[] = {"nothing",          "glGetFloatv(CURRENT_COLOR)",
                                          "glGetFloatv(CURRENT_TEXTURE_COORDS)", "glBegin/glEnd",
                                          "glGetError",       "glPixelTransferf",
                                          "glGetIntegerv(ATTRIB_STACK_DEPTH)", "glGetIntegerv(LIST_INDEX)"};

enum nested { PUSH_CURRENT, PUSH_PIXEL_MODE, PUSH_ENABLE, PUSH_CLIENT, PUSH_MATRIX, COLOR_UNDER_PUSH };
static const char *const nested_names[] = {"glPushAttrib(CURRENT_BIT)",     "glPushAttrib(PIXEL_MODE_BIT)",
                                           "glPushAttrib(ENABLE_BIT)",      "glPushClientAttrib(ALL)",
                                           "glPushMatrix",                  "glPushAttrib(ENABLE_BIT), glColor red"};

static void do_flush(enum flush how)
{
    GLfloat v[4];
    GLint i;
    switch (how) {
    case NONE: break;
    case QUERY_COLOR: glGetFloatv(GL_CURRENT_COLOR, v); break;
    case QUERY_TEXCOORD: glGetFloatv(GL_CURRENT_TEXTURE_COORDS, v); break;
    case BEGIN_END: glBegin(GL_POINTS); glEnd(); break;
    case GET_ERROR: glGetError(); break;
    case PIXEL_TRANSFER: glPixelTransferf(GL_RED_BIAS, 0); break;
    case QUERY_DEPTH: glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &i); break;
    case QUERY_LIST: glGetIntegerv(GL_LIST_INDEX, &i); break;
    }
}

static void do_nested(enum nested what)
{
    switch (what) {
    case PUSH_CURRENT: glPushAttrib(GL_CURRENT_BIT); glPopAttrib(); break;
    case PUSH_PIXEL_MODE: glPushAttrib(GL_PIXEL_MODE_BIT); glPopAttrib(); break;
    case PUSH_ENABLE: glPushAttrib(GL_ENABLE_BIT); glPopAttrib(); break;
    case PUSH_CLIENT: glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS); glPopClientAttrib(); break;
    case PUSH_MATRIX: glPushMatrix(); glPopMatrix(); break;
    case COLOR_UNDER_PUSH: glPushAttrib(GL_ENABLE_BIT); glColor4f(1, 0, 0, 1); glPopAttrib(); break;
    }
}

/* Colour (or, with `texcoord`, texture coordinates) white, pushed with `outer` (flushed
 * before the push unless `flushed` is 0), green set, then `how` and `what`, then the outer
 * pop. OpenGL gives white back after a push of GL_CURRENT_BIT, green after one of another group. */
static void run_outer(int texcoord, GLbitfield outer, int flushed, enum flush how, enum nested what)
{
    GLenum query = texcoord ? GL_CURRENT_TEXTURE_COORDS : GL_CURRENT_COLOR;
    GLfloat v[4] = {-1, -1, -1, -1};
    if (texcoord)
        glTexCoord4f(1, 1, 1, 1);
    else
        glColor4f(1, 1, 1, 1);
    if (flushed)
        glGetFloatv(query, v);
    glPushAttrib(outer);
    if (texcoord)
        glTexCoord4f(0, 1, 0, 1);
    else
        glColor4f(0, 1, 0, 1);
    do_flush(how);
    do_nested(what);
    glPopAttrib();
    glGetFloatv(query, v);
    printf("%s%s, %s green, then %s, then %s: %g %g %g %g after the pop; OpenGL: %s\n",
           outer == GL_CURRENT_BIT ? "CURRENT_BIT" : "ENABLE_BIT", flushed ? "" : " over an unflushed white",
           texcoord ? "texcoord" : "colour", flush_names[how], nested_names[what], v[0], v[1], v[2], v[3],
           outer == GL_CURRENT_BIT ? "1 1 1 1" : "0 1 0 1");
}

static void run(int texcoord, enum flush how, enum nested what)
{
    run_outer(texcoord, GL_CURRENT_BIT, 1, how, what);
}

/* The raster position, which Mesa never holds back, moved by glBitmap under a nested push:
 * the outer pop keeps the move too. A change takes effect for the entry that is the top of
 * the stack when Mesa takes it in. */
static void raster_under_nested_push(void)
{
    GLfloat r[4] = {-1, -1, -1, -1};
    glWindowPos2i(10, 10);
    glPushAttrib(GL_CURRENT_BIT);
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glBitmap(0, 0, 0, 0, 5, 5, NULL);
    glPopAttrib();
    glPopAttrib();
    glGetFloatv(GL_CURRENT_RASTER_POSITION, r);
    printf("CURRENT_BIT, raster position at 10 10 moved by 5 5 under glPushAttrib(PIXEL_MODE_BIT): %g %g after the "
           "pop; OpenGL: 10 10\n", r[0], r[1]);
}

int main(void)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 2;
    }
    SDL_Window *window = SDL_CreateWindow("current", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) {
        fprintf(stderr, "no OpenGL context: %s\n", SDL_GetError());
        return 2;
    }
    printf("%s | %s\n", (const char *)glGetString(GL_RENDERER), (const char *)glGetString(GL_VERSION));
    for (int what = PUSH_CURRENT; what <= COLOR_UNDER_PUSH; what++)
        run(0, NONE, what);
    for (int how = QUERY_COLOR; how <= QUERY_LIST; how++)
        run(0, how, PUSH_ENABLE);
    run(0, QUERY_COLOR, COLOR_UNDER_PUSH);
    run(1, NONE, PUSH_ENABLE);
    run(1, QUERY_COLOR, PUSH_ENABLE);
    run(0, QUERY_TEXCOORD, PUSH_ENABLE);
    run_outer(0, GL_CURRENT_BIT, 0, QUERY_COLOR, PUSH_ENABLE);
    run_outer(0, GL_ENABLE_BIT, 1, NONE, PUSH_ENABLE);
    run_outer(0, GL_ENABLE_BIT, 1, QUERY_COLOR, PUSH_ENABLE);
    raster_under_nested_push();
    printf("error 0x%x\n", glGetError());
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
