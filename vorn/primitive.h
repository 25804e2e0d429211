// What OpenGL's list mode tells the framework about the calls it makes now: whether OpenGL
// is executing a primitive (between a glBegin, the script's own or one that a display list
// ran, and its glEnd), and whether a display list is being compiled.
#pragma once

// True inside a primitive that OpenGL executes. There it refuses every call but those
// that make vertices: it answers no query, reads no pixels back, maps no buffer and
// reports no error, while it records one for the refused call, which glGetError gives
// after glEnd. So asking records that error too. A primitive opened while a display list
// is compiled does not count: in COMPILE mode OpenGL executes none, and in
// COMPILE_AND_EXECUTE mode queries and glReadPixels still work inside it, and so does a
// buffer map inside one that glBegin opened (not inside one that a called list opened);
// the calls that the list takes in, glReadBuffer among them, are refused.
bool ExecutingPrimitive();

// True while a display list is compiled, in either mode. Every call that a list can hold
// then goes into the script's list (and in COMPILE mode is not carried out), so the
// framework makes none of those of its own. Call it outside an executed primitive.
bool CompilingList();
