// Child processes through /proc, without allocating: the callers include a signal handler.
#include "zemble/child_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

ChildProcessScratch shared_scratch;

// The decimal number that `text` consists of, or -1.
pid_t parsePid(char const* text) {
  if (*text == '\0') return -1;
  pid_t value = 0;
  for (; *text; ++text) {
    if (*text < '0' || *text > '9' || value > 100000000) return -1;
    value = value * 10 + (*text - '0');
  }
  return value;
}

// The parent named in /proc/<pid>/stat: "pid (name) state ppid ...", where the name may
// hold blanks and parentheses of its own, so the fields start after the last ')'.
pid_t readParent(char const* pid_text) {
  char path[64] = "/proc/";
  size_t const length = std::strlen(pid_text);
  if (length > 20) return -1;
  std::memcpy(path + 6, pid_text, length);
  std::memcpy(path + 6 + length, "/stat", 6);
  int const fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char stat[512];
  ssize_t const n = read(fd, stat, sizeof stat - 1);
  close(fd);
  if (n <= 0) return -1;
  stat[n] = '\0';
  char const* after_name = std::strrchr(stat, ')');
  if (!after_name || std::strlen(after_name) < 5) return -1;
  // ") S ppid"
  char const* field = after_name + 4;
  pid_t parent = 0;
  for (; *field >= '0' && *field <= '9'; ++field) parent = parent * 10 + (*field - '0');
  return parent;
}

void readProcessTable(ChildProcessScratch& table) {
  table.count = 0;
  int const dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  alignas(8) char entries[8192];
  ssize_t n;
  while ((n = getdents64(dir, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < n;) {
      auto const* entry = reinterpret_cast<dirent64 const*>(entries + at);
      at += entry->d_reclen;
      pid_t const pid = parsePid(entry->d_name);
      if (pid <= 0 || table.count == kMaxProcesses) continue;
      pid_t const parent = readParent(entry->d_name);
      if (parent < 0) continue;  // gone meanwhile
      table.pid[table.count] = pid;
      table.parent[table.count] = parent;
      ++table.count;
    }
  }
  close(dir);
}

bool contains(ChildProcessList const& list, pid_t pid) {
  for (size_t i = 0; i < list.count; ++i)
    if (list.pids[i] == pid) return true;
  return false;
}

// Adds to `tree` every process of the table whose parent is already in it, until no
// more join: a tree of any depth, in the order its levels were found.
void addDescendants(ChildProcessScratch const& table, ChildProcessList& tree) {
  for (size_t level_start = 0; level_start < tree.count;) {
    size_t const level_end = tree.count;
    for (size_t i = 0; i < table.count && tree.count < kMaxChildProcesses; ++i)
      for (size_t j = level_start; j < level_end; ++j)
        if (table.parent[i] == tree.pids[j] && !contains(tree, table.pid[i])) {
          tree.pids[tree.count++] = table.pid[i];
          break;
        }
    level_start = level_end;
  }
}

void listChildren(ChildProcessScratch& table, ChildProcessList& children) {
  readProcessTable(table);
  children.count = 0;
  pid_t const self = getpid();
  for (size_t i = 0; i < table.count && children.count < kMaxChildProcesses; ++i)
    if (table.parent[i] == self) children.pids[children.count++] = table.pid[i];
}

}  // namespace

void listChildProcesses(ChildProcessList& children) { listChildren(shared_scratch, children); }

void killChildProcessesSince(ChildProcessList const& earlier) { killChildProcessesSince(earlier, shared_scratch); }

void killChildProcessesSince(ChildProcessList const& earlier, ChildProcessScratch& scratch) {
  // Each pass stops what it found (a stopped process starts nothing more) and looks
  // again, until a pass finds nothing new: a command that was starting its own when the
  // table was read is then caught with it, where killing at once would hand that one to
  // init. Then all of it is killed.
  ChildProcessList& tree = scratch.tree;  // not on the stack: too large for a signal handler's
  tree.count = 0;
  constexpr int kMostPasses = 8;
  for (int pass = 0; pass < kMostPasses; ++pass) {
    ChildProcessList& found = scratch.found;
    listChildren(scratch, found);
    size_t kept = 0;
    for (size_t i = 0; i < found.count; ++i)
      if (!contains(earlier, found.pids[i])) found.pids[kept++] = found.pids[i];
    found.count = kept;
    addDescendants(scratch, found);
    size_t const before = tree.count;
    for (size_t i = 0; i < found.count && tree.count < kMaxChildProcesses; ++i)
      if (!contains(tree, found.pids[i])) tree.pids[tree.count++] = found.pids[i];
    if (tree.count == before) break;
    for (size_t i = before; i < tree.count; ++i) kill(tree.pids[i], SIGSTOP);
  }
  for (size_t i = 0; i < tree.count; ++i) kill(tree.pids[i], SIGKILL);
}
