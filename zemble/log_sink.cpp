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

// The entry is copied, and the one it pushes out freed, outside the change itself: the
// change allocates only when the record needs room of its own (debug_911_on.h).
void log_to_debugstring(std::string const& line) {
  ods(line);
  std::string entry(line);
  if (!beginRecordChange(&entry)) return;  // the failure's end is writing the record
  std::deque<std::string>& record = dbgrecord();
  record.push_back(std::move(entry));
  std::string evicted;
  if (record.size() > kDebugRecordLines) {
    recordEvicting();
    evicted = std::move(record.front());
    record.pop_front();
  }
  endRecordChange();
}

void fatal(std::string const& text) {
  beginFailure();  // the failure path has begun
  LOGF("FATAL EXPLOSION OF FAILURE: %s", text.c_str());
  flushStandardOutput();
  CHECK(0);
}
