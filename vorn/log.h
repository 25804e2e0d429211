// Logging of the framework: printf-style lines carrying their source file and line,
// handed to one installed function; the fatal-error handler and the assertion call.
#pragma once

#include <string>

typedef void (*LogFunction)(std::string const& line);

// Every later log line goes to `f`. With `also_default` the framework's own stdout
// writer keeps printing too; without it only `f` sees the lines.
void LogToFunction(LogFunction f, bool also_default);

// `f` is called with the text of a fatal framework error and is expected not to return.
// With `also_default` the framework's own handling (abort) follows if it does.
void SetFatalErrorHandler(LogFunction f, bool also_default);

// Formats one line and hands it to the installed function before returning. A call
// with no format at all logs the empty line.
void __LogF(char const* file, int line, char const* format, ...) __attribute__((format(printf, 3, 4)));
void __LogF(char const* file, int line);

#define LOGF(...) __LogF(__FILE__, __LINE__, ##__VA_ARGS__)

// Reports a fatal framework error: calls the installed handler, then aborts.
[[noreturn]] void __FatalError(char const* file, int line, std::string const& text);
#define VORN_FATAL(text) __FatalError(__FILE__, __LINE__, (text))

// Logs the failed assertion and aborts the process; never returns.
[[noreturn]] void __AssertionFailure(char const* file, int line, char const* text);
