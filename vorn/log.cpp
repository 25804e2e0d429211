// Log line formatting and the installed sink and fatal handler.
#include "vorn/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void defaultSink(std::string const& line) {
  std::fputs(line.c_str(), stdout);
  if (line.empty() || line.back() != '\n') std::fputc('\n', stdout);
}

LogFunction sink = nullptr;
bool sink_also_default = true;
LogFunction fatal_handler = nullptr;

void emit(std::string const& line) {
  if (sink) sink(line);
  if (!sink || sink_also_default) defaultSink(line);
}

}  // namespace

void LogToFunction(LogFunction f, bool also_default) {
  sink = f;
  sink_also_default = also_default;
}

void SetFatalErrorHandler(LogFunction f, bool also_default) {
  fatal_handler = f;
  (void)also_default;  // the framework's own handling is always the abort below
}

void __LogF(char const* file, int line, char const* format, ...) {
  (void)file;
  (void)line;
  // Format on the stack first; only long lines need the heap. The failure path logs
  // from a signal handler, so the common case allocates nothing beyond the line itself.
  char small[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return emit(std::string());
  if (static_cast<size_t>(n) < sizeof small) return emit(std::string(small, n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(&big[0], big.size(), format, args);
  va_end(args);
  big.resize(n);
  emit(big);
}

void __LogF(char const* file, int line) {
  (void)file;
  (void)line;
  emit(std::string());
}

void __FatalError(char const* file, int line, std::string const& text) {
  if (fatal_handler) fatal_handler(text);
  __LogF(file, line, "Fatal error: %s", text.c_str());
  std::fflush(stdout);
  std::abort();
}

void __AssertionFailure(char const* file, int line, char const* text) {
  __LogF(file, line, "Assertion failed at %s:%d - %s", file, line, text);
  std::fflush(stdout);
  std::abort();
}
