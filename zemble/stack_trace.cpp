// The frame-pointer stack tracer and its address resolution.
#include "zemble/stack_trace.h"

#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>

#include "zemble/crash_guard.h"
#include "zemble/debug.h"
#include "zemble/os.h"
#include "zemble/util.h"

extern "C" void* __libc_stack_end;  // the top of the main thread's stack (glibc)
extern char** environ;

namespace {

char const kAddr2lineFile[] = "addr2linetmp.txt";
char const kDemanglerFile[] = "demangletmp.txt";
char const kDemangler[] = "c++filt";

// The tracer's own frame, frame 0 of every walk; set while dumpStackTrace runs.
void* const* tracer_frame = nullptr;

// The top of the stack the caller runs on: the frames of its callers all lie below it.
// On the alternate signal stack (the failure path run by a signal's handler) that is the
// alternate stack's top: what the interrupted code left in the frame-pointer register
// may point anywhere between the two stacks, where nothing need be mapped.
uintptr_t stackTop() {
  stack_t alternate = {};
  if (sigaltstack(nullptr, &alternate) == 0 && (alternate.ss_flags & SS_ONSTACK))
    return reinterpret_cast<uintptr_t>(alternate.ss_sp) + alternate.ss_size;
  if (getpid() == static_cast<pid_t>(syscall(SYS_gettid))) return reinterpret_cast<uintptr_t>(__libc_stack_end);
  pthread_attr_t attributes;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  pthread_attr_getstack(&attributes, &low, &size);
  pthread_attr_destroy(&attributes);
  return reinterpret_cast<uintptr_t>(low) + size;
}

// The top of the stack being walked; set while dumpStackTrace runs.
uintptr_t stack_top = 0;

// The frame whose pointer is saved in `frame`, or null where the chain ends. Code
// built without frame pointers (the C library, LuaJIT) leaves arbitrary values in the
// chain, so a frame counts only when it lies further up the same stack: reading it can
// then never fault.
void* const* callerFrame(void* const* frame) {
  auto const here = reinterpret_cast<uintptr_t>(frame);
  auto const next = reinterpret_cast<uintptr_t>(frame[0]);
  if (next == 0 || next % sizeof(void*) != 0) return nullptr;
  if (next <= here || next + 2 * sizeof(void*) > stack_top) return nullptr;
  return reinterpret_cast<void* const*>(next);
}

// Frame k of the walk from the tracer's frame, or null when the chain ends before it.
void* const* frameAt(unsigned k) {
  void* const* frame = tracer_frame;
  for (unsigned i = 0; frame && i < k; ++i) frame = callerFrame(frame);
  return frame;
}

// Appends frame k's return address; false (nothing appended) when the chain ends there.
bool takeFrame(unsigned k, std::vector<void const*>* stack) {
  void* const* frame = frameAt(k);
  if (!frame || !frame[1]) return false;
  stack->push_back(frame[1]);
  return true;
}

// The executable's load bias and address ranges, to turn run-time addresses into the
// file's addresses that addr2line reads.
struct MainImage {
  uintptr_t bias = 0;
  std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
};

int readMainImage(dl_phdr_info* info, size_t, void* data) {
  MainImage* image = static_cast<MainImage*>(data);
  image->bias = info->dlpi_addr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    ElfW(Phdr) const& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    image->ranges.push_back(std::make_pair(start, start + segment.p_memsz));
  }
  return 1;  // the main program comes first; nothing else is needed
}

// The file address of the call that `return_address` returns from. A return address
// points at the instruction after the call, which after a call that never returns (the
// failure path's) often belongs to the next line or even the next function; one byte
// back lies inside the call instruction itself.
uintptr_t callSiteFileAddress(MainImage const& image, void const* return_address) {
  auto const value = reinterpret_cast<uintptr_t>(return_address) - 1;
  for (auto const& range : image.ranges)
    if (value >= range.first && value < range.second) return value - image.bias;
  return value;
}

// The executable for addr2line: "/proc/self/exe" would name addr2line itself there.
std::string executableForTools() {
  std::string const path = exename();
  char target[PATH_MAX];
  ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : path;
}

// How long an outside tool may run: long enough for addr2line on a large executable on
// a busy machine, short enough that the failure path still writes its dump well before
// the watchdog ends the process.
constexpr std::chrono::seconds kToolTimeLimit(5);

// Waits for the tool `pid` within kToolTimeLimit and returns its exit status. A tool
// still running then is ended with everything it started (its own process group), and
// counts as one that failed: -1, as for one that did not exit normally.
int waitForTool(pid_t pid) {
  auto const deadline = std::chrono::steady_clock::now() + kToolTimeLimit;
  timespec const pause = {0, 10 * 1000 * 1000};
  while (std::chrono::steady_clock::now() < deadline) {
    int status;
    pid_t const done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 && errno != EINTR) return -1;
    nanosleep(&pause, nullptr);
  }
  kill(-pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return -1;
}

// Runs `command` (found through PATH, no shell, in a process group of its own) with
// standard output written to `out_path`, waits for it and returns its exit status, or
// -1 when it did not run, did not exit normally or did not finish in time.
int runToFile(std::vector<std::string> const& command, char const* out_path) {
  std::vector<char*> argv;
  for (std::string const& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid;
  int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  extendCrashWatchdog();
  return waitForTool(pid);
}

typedef std::vector<std::pair<std::string, std::string>> NameAndPlaceList;

// addr2line's output: one function-name line, then one location line, per address.
NameAndPlaceList readNamesAndPlaces() {
  NameAndPlaceList pairs;
  std::ifstream in(kAddr2lineFile);
  std::string name;
  while (std::getline(in, name)) {
    std::string place;
    std::getline(in, place);
    pairs.push_back(std::make_pair(name, place));
  }
  return pairs;
}

// Logs the resolved trace; false after logging why a tool could not be run.
bool logResolved(std::vector<void const*> const& stack) {
  MainImage image;
  dl_iterate_phdr(readMainImage, &image);
  std::vector<std::string> command = {"addr2line", "-f", "-e", executableForTools()};
  for (void const* address : stack)
    command.push_back(StringPrintf("%08lx", static_cast<unsigned long>(callSiteFileAddress(image, address))));
  if (runToFile(command, kAddr2lineFile) != 0) {
    LOGF("Couldn't call addr2line\n");
    return false;
  }
  NameAndPlaceList const pairs = readNamesAndPlaces();
  std::remove(kAddr2lineFile);
  if (pairs.empty()) return true;

  std::vector<std::string> demangle = {kDemangler, "-n", "-s", "gnu-v3"};
  for (auto const& pair : pairs) demangle.push_back(pair.first);
  if (runToFile(demangle, kDemanglerFile) != 0) {
    LOGF("Couldn't call %s\n", kDemangler);
    return false;
  }
  std::ifstream in(kDemanglerFile);
  std::string name;
  for (size_t i = 0; i < pairs.size() && std::getline(in, name); ++i) {
    if (!name.empty() && name[0] == '_') name.erase(0, 1);
    LOGF("  %s - %s", pairs[i].second.c_str(), name.c_str());
  }
  in.close();
  std::remove(kDemanglerFile);
  return true;
}

}  // namespace

template <>
void StackTracer<1, 5>::printStack(std::vector<void const*>* stack) {
  for (unsigned k = 5; k <= 19; ++k)
    if (!takeFrame(k, stack)) return;
}

template <>
void StackTracer<2, 23>::printStack(std::vector<void const*>* stack) {
  for (unsigned k = 23; k <= 39; k += 2)
    if (!takeFrame(k, stack)) return;
}

template <>
void StackTracer<2, 7>::printStack(std::vector<void const*>* stack) {
  for (unsigned k = 7; k <= 21; k += 2)
    if (!takeFrame(k, stack)) return;
  StackTracer<2, 23>::printStack(stack);
}

bool testInlined() { return true; }
bool isUnoptimized() { return !testInlined(); }

__attribute__((noinline)) void dumpStackTrace() {
  tracer_frame = static_cast<void* const*>(__builtin_frame_address(0));
  stack_top = stackTop();
  std::vector<void const*> stack;
  if (testInlined()) {
    LOGF("Stacktracing (inlined)\n");
    if (takeFrame(1, &stack) && takeFrame(2, &stack) && takeFrame(3, &stack) && takeFrame(4, &stack))
      StackTracer<1, 5>::printStack(&stack);
  } else {
    StackTracer<2, 7>::printStack(&stack);
  }
  tracer_frame = nullptr;

  if (!FLAGS_addr2line) {
    for (void const* address : stack)
      LOGF("  %08lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)));
  } else if (!logResolved(stack)) {
    return;
  }
  LOGF("\n");
}
