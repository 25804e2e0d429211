// String formatting and small utilities.
#include "zemble/util.h"

#include <cstdarg>
#include <vector>

std::string StringPrintf(char const* format, ...) {
  std::vector<char> buffer(256);
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  if (n >= static_cast<int>(buffer.size())) {
    buffer.resize(n + 1);
    va_start(args, format);
    vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
  }
  return std::string(buffer.data(), n < 0 ? 0 : n);
}
