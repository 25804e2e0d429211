// What OpenGL's list mode tells the framework about the calls it makes now: whether OpenGL
// is executing a primitive (between a glBegin, the script's own or one that a display list
// ran, and its glEnd), and whether a display list is being compiled.
#pragma once

#include <GL/gl.h>

// True inside a primitive that OpenGL executes. There it refuses every call but those
// that make vertices: it answers no query, reads no pixels back, maps no buffer and
// reports no error, while it records one for the refused call, which glGetError gives
// after glEnd. So asking records that error too. A primitive opened while a display list
// is compiled does not count: in COMPILE mode OpenGL executes none, and in
// COMPILE_AND_EXECUTE mode queries and glReadPixels still work inside it, and so does a
// buffer map inside one that glBegin opened (not inside one that a called list opened);
// the calls that the list takes in, glReadBuffer among them, are refused. Inside a
// primitive that BeginPrimitive opened OpenGL is not asked, and the script's error flag
// stays as it was; inside one that a called list opened it is.
bool ExecutingPrimitive();

// glBegin and glEnd for the scripts, with a record of the primitive they open: asked
// before glBegin, OpenGL tells whether it will execute one (outside any list and any
// primitive, a mode of POINTS to POLYGON), and asking there records no error that glBegin
// would not. The record ends at glEnd here.
void BeginPrimitive(GLenum mode);
void EndPrimitive();

// After glCallList(s): a list may end the primitive that BeginPrimitive opened, or open
// one, so its record ends and OpenGL is asked again.
void ListsWereCalled();

// True while a display list is compiled, in either mode. Every call that a list can hold
// then goes into the script's list (and in COMPILE mode is not carried out), so the
// framework makes none of those of its own. Call it outside an executed primitive.
bool CompilingList();
