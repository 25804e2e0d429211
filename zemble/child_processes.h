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

// Every process of the system with its parent, as /proc showed them at one moment, and
// the tree being killed: the room the functions below work in. Two threads that may run
// them at once (the failure's end on the watchdog's thread) each need room of their own.
constexpr size_t kMaxProcesses = 16384;
struct ChildProcessScratch {
  size_t count = 0;
  pid_t pid[kMaxProcesses];
  pid_t parent[kMaxProcesses];
  ChildProcessList tree;
  ChildProcessList found;
};

// The processes whose parent is this process, zombies included.
void listChildProcesses(ChildProcessList& children);

// Sends SIGKILL to every child of this process that is not in `earlier`, and to every
// process below such a child. The whole tree is found, and stopped, before any of it is
// killed, so a grandchild cannot escape by being handed to init when its parent dies,
// nor one that its parent was starting just then.
void killChildProcessesSince(ChildProcessList const& earlier);
// The same in room of the caller's own.
void killChildProcessesSince(ChildProcessList const& earlier, ChildProcessScratch& scratch);
