// String formatting and small utilities.
#pragma once

#include <string>

// printf-style formatting into a new string.
std::string StringPrintf(char const* format, ...) __attribute__((format(printf, 1, 2)));
