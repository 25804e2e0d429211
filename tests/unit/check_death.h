// Helpers for death tests of failed engine checks: the log goes to standard error, where
// death tests look, and the check's first line is matched literally.
#pragma once

#include <cstdio>
#include <string>

#include "vorn/log.h"

namespace check_death {

// Prints like the engine's log sink, but to standard error.
inline void toStderr(std::string const& line) {
  std::fputs(line.c_str(), stderr);
  if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
}

inline void logToStderr() { LogToFunction(toStderr, false); }

// `text` matched literally inside a death test's regular expression.
inline std::string literal(std::string const& text) {
  std::string out;
  for (char c : text) {
    if (std::string(".[]{}()\\*+?^$|").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// The first line of a failed check in `file` with the condition text `condition`.
inline std::string failedCheck(std::string const& file, std::string const& condition) {
  return literal("Error at " + file + ":") + "[0-9]+" + literal(" - " + condition + "\n");
}

}  // namespace check_death
