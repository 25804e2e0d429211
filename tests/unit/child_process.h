// Runs a piece of the engine in a forked child with its standard output captured, so a
// test can read every line of a failure path and its exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "vorn/log.h"
#include "zemble/log_sink.h"

struct ChildRun {
  int status;       // exit status, or 128 + the signal that killed the child
  std::string out;  // everything written to standard output

  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::string::size_type start = 0;
    while (start < out.size()) {
      std::string::size_type end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      result.push_back(out.substr(start, end - start));
      start = end + 1;
    }
    return result;
  }
};

// The child logs through the engine's log sink, as the program does. A body that
// returns ends the child with status 0.
inline ChildRun runInChild(std::function<void()> const& body) {
  std::fflush(stdout);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[1]);
    LogToFunction(log_to_debugstring, false);
    body();
    std::exit(0);
  }
  close(pipe_fds[1]);
  ChildRun run{-1, std::string()};
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// The lines from the first one that starts with `prefix` on.
inline std::vector<std::string> linesFrom(std::vector<std::string> const& lines, std::string const& prefix) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].compare(0, prefix.size(), prefix) == 0) return std::vector<std::string>(lines.begin() + i, lines.end());
  return std::vector<std::string>();
}
