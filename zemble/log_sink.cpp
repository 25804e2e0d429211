// The log sink and the fatal-error handler.
#include "zemble/log_sink.h"

#include <cstdio>
#include <cstring>

#include "zemble/debug.h"
#include "zemble/debug_911_on.h"
#include "zemble/failure_output.h"

namespace {

// The text as printf("%s") or puts print it (up to an embedded NUL), in one bounded write.
void writeLineBounded(std::string const& text, bool add_newline) {
  std::string line(text.c_str(), std::strlen(text.c_str()));
  if (add_newline) line += '\n';
  writeBoundedOutput(line.data(), line.size());
}

}  // namespace

void ods(std::string const& text) {
  bool const ends_in_newline = !text.empty() && text.back() == '\n';
  if (standardOutputIsBounded())
    writeLineBounded(text, !ends_in_newline);
  else if (ends_in_newline)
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
  beginFailure();  // the failure path has begun
  LOGF("FATAL EXPLOSION OF FAILURE: %s", text.c_str());
  flushStandardOutput();
  CHECK(0);
}
