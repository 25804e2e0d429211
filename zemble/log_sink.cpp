// The log sink and the fatal-error handler.
#include "zemble/log_sink.h"

#include <cstdio>

#include "zemble/debug.h"
#include "zemble/debug_911_on.h"

void ods(std::string const& text) {
  if (!text.empty() && text.back() == '\n')
    std::printf("%s", text.c_str());
  else
    std::puts(text.c_str());
}

void log_to_debugstring(std::string const& line) {
  ods(line);
  std::deque<std::string>& record = dbgrecord();
  record.push_back(line);
  if (record.size() > kDebugRecordLines) record.pop_front();
}

void fatal(std::string const& text) {
  ignoreBrokenPipe();  // the failure path has begun
  LOGF("FATAL EXPLOSION OF FAILURE: %s", text.c_str());
  std::fflush(stdout);
  CHECK(0);
}
