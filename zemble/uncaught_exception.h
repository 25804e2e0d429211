// An exception that nothing catches (std::bad_alloc while the font loads, outside any
// script call) ends in the one failure path with its type and text in the log, instead
// of in std::terminate's abort.
#pragma once

// Installs the process's terminate handler. It is one handler for every thread: on the
// main thread it fails an engine check at once, with the throw's stack still in place
// for the native trace. On another thread (the sound library's, the OpenGL driver's) it
// hands the failure to the main thread by a signal, whose handler runs the path there
// as the segmentation-fault handler does, and waits for the process to end: the path
// never runs beside the scripts and the frame loop.
void installTerminateHandler();
