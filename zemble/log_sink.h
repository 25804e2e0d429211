// The engine's log sink and its handler of fatal framework errors.
#pragma once

#include <string>

// Prints the line to standard output (adding a newline unless it ends in one) and keeps
// it in the debug record of recent lines.
void log_to_debugstring(std::string const& line);
// Logs the framework's fatal error and fails an engine check; never returns.
[[noreturn]] void fatal(std::string const& text);
// Prints a string by the sink's rule without recording it.
void ods(std::string const& text);
