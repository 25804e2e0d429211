// Platform services: the executable's path and size, temporary files, the user's
// configuration and desktop directories, and starting another program.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "zemble/args.h"

ARGS_DECLARE_BOOL(addr2line);

// Start-up step (priority -100, before the flags): finds the executable's path.
void set_exename(int* argc, char const*** argv);
// The path set_exename found: `self_link` when it exists, else the program path as
// the process received it, with ".exe" appended when that does not exist either.
std::string findExecutablePath(char const* self_link, char const* program_path);

std::string exename();
// True when something (a file, a directory, ...) exists at `path`.
bool fileExists(std::string const& path);
// True only when opening `path` fails because nothing is there (no such entry, or a
// part of the path is no directory). A file that is there but cannot be opened (no
// permission on the way, a link loop) is not missing.
bool fileIsMissing(std::string const& path);
// The executable's size in bytes; a failed check when it cannot be found.
int exesize();

// A new, empty file with a unique name from "/tmp/k-vox-XXXXXX"; "" when none can be made.
std::string getTempFilename();

// HOME + "/." + the game's full name + "/", and HOME + "/Desktop/". Only meaningful
// when HOME is set (see homeIsSet).
std::string getConfigDirectory();
std::string getDesktopDirectory();
// Creates the configuration directory and every missing directory above it; errors
// (an existing directory, no permission) are ignored.
void makeConfigDirectory();
// True when the environment names a home directory, without which the three
// directory functions above form no path.
bool homeIsSet();

// mkdir with mode 0700; returns mkdir's result.
int wrap_mkdir(std::string const& path);

// Starts `path` (relative to the working directory, else under /usr/games/) with
// `args` and does not wait; the program holds standard input, output and error and no
// other descriptor of this process. Logs "trying to execv", and when the first or both
// cannot be started, "execv failed :(" and "execv *really* failed"; no second process
// ever returns here.
void SpawnProcess(std::string const& path, std::vector<std::string> const& args);
// Starts the program at `path` with the null-terminated `argv`, with no signal blocked
// and caught signals at their default actions, and does not wait; gives posix_spawn's
// error (0 once it runs) and the child in `pid`. No allocation, no lock and no atfork
// handler: safe whatever another thread or the interrupted code holds.
int spawnProgram(pid_t* pid, char const* path, char const* const* argv);
// spawnProgram for a program that holds standard input, output and error and no other
// descriptor of this process (the failure path's reporter); false when it cannot be run.
bool startProgram(char const* path, char const* const* argv);
// The executable's path as set_exename found it, for code that must not allocate.
char const* executablePathText();

// Prints `text` with exactly one newline at its end.
void outputDebugString(std::string const& text);

// Holds the SIGSEGV handler, installed by the one file-level instance.
class SignalHandler {
 public:
  SignalHandler();
  static void signal_h(int signal);
};
