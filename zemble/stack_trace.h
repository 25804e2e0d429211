// The native stack trace of the failure path: the return addresses found by walking
// the chain of saved frame pointers, printed as numbers or, with the flag addr2line,
// resolved to function names and source locations by binutils' addr2line and c++filt.
#pragma once

#include <vector>

// Logs "Stacktracing (inlined)\n", then the trace, then an empty line. Frame 1 is
// its caller's (PrintDebugStack's) frame, so the first address is the return into
// HandleFailure and the second lies in the function whose check failed.
void dumpStackTrace();

// Appends the return addresses of frames first, first + step, ... (counted from the
// tracer's own frame, frame 0) up to a fixed last frame; stops early where the chain
// of frame pointers ends.
template <unsigned step, unsigned first>
struct StackTracer {
  static void printStack(std::vector<void const*>* stack);
};

bool testInlined();
bool isUnoptimized();
