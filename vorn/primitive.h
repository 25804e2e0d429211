// Whether OpenGL is executing a primitive: between a glBegin, the script's own or one that
// a display list ran, and its glEnd.
#pragma once

// True inside a primitive that OpenGL executes. There it refuses every call but those
// that make vertices: it answers no query, reads no pixels back, maps no buffer and
// reports no error, while it records one for the refused call, which glGetError gives
// after glEnd. So asking records that error too. A primitive opened while a display list
// is compiled does not count: in COMPILE mode OpenGL executes none, and in
// COMPILE_AND_EXECUTE mode queries, glReadPixels and buffer maps still work inside it
// (only the calls that the list takes in, glReadBuffer among them, are refused).
bool ExecutingPrimitive();
