// The processes this one started, and ending them with everything they started in turn.
// Found through /proc, with system calls only: both functions are safe inside a signal
// handler, and where /proc cannot be read they find nothing.
#pragma once

#include <sys/types.h>

#include <cstddef>

// The most children a list holds; further ones are left out.
constexpr size_t kMaxChildProcesses = 256;

struct ChildProcessList {
  size_t count = 0;
  pid_t pids[kMaxChildProcesses];
};

// The processes whose parent is this process, zombies included.
void listChildProcesses(ChildProcessList& children);

// Sends SIGKILL to every child of this process that is not in `earlier`, and to every
// process below such a child. The whole tree is found before any of it is killed, so a
// grandchild cannot escape by being handed to init when its parent dies.
void killChildProcessesSince(ChildProcessList const& earlier);
