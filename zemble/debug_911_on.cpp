// The debug record, the crash dump and the reporter launch.
#include "zemble/debug_911_on.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include <boost/assign/list_inserter.hpp>

#include "game.h"
#include "vorn/log.h"
#include "zemble/failure_end.h"
#include "zemble/os.h"
#include "zemble/util.h"

ARGS_DEFINE_BOOL(report, true, "Attempt to report errors");

std::deque<std::string>& dbgrecord() {
  static std::deque<std::string> record;
  return record;
}

namespace {

enum RecordChange { kNoChange, kAdding, kEvicting };
std::atomic<int> record_change{kNoChange};
std::atomic<int> record_frozen{0};
std::atomic<std::string const*> record_adding{nullptr};

// How long the frozen record's reader waits for a change under way to end before it
// counts the changing thread as stuck.
constexpr long kChangeWaitMs = 500;

// Writes go out through this room in large pieces.
char dump_buffer[64 * 1024];
size_t dump_buffered = 0;
bool dump_ok = true;

void dumpFlush(int fd) {
  for (size_t at = 0; at < dump_buffered && dump_ok;) {
    ssize_t const n = write(fd, dump_buffer + at, dump_buffered - at);
    if (n > 0)
      at += static_cast<size_t>(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      dump_ok = false;
  }
  dump_buffered = 0;
}

void dumpBytes(int fd, char const* data, size_t size) {
  while (size > 0 && dump_ok) {
    if (dump_buffered == sizeof dump_buffer) dumpFlush(fd);
    size_t const n = std::min(size, sizeof dump_buffer - dump_buffered);
    std::memcpy(dump_buffer + dump_buffered, data, n);
    dump_buffered += n;
    data += n;
    size -= n;
  }
}

// One entry as one line: its trailing newlines replaced by one.
void dumpEntry(int fd, std::string const& entry) {
  std::string::size_type end = entry.size();
  while (end > 0 && entry[end - 1] == '\n') --end;
  dumpBytes(fd, entry.data(), end);
  dumpBytes(fd, "\n", 1);
}

}  // namespace

// Only the store that marks a change and the load of the freeze that follows it need to
// be ordered against the reader's freeze and its load of the mark: the other stores are
// plain ones on this processor, as a line is logged often.
bool beginRecordChange(std::string const* adding) {
  record_adding.store(adding, std::memory_order_relaxed);
  record_change.store(kAdding);
  if (!record_frozen.load()) return true;
  record_change.store(kNoChange, std::memory_order_release);
  return false;
}

void recordEvicting() { record_change.store(kEvicting, std::memory_order_release); }

void endRecordChange() { record_change.store(kNoChange, std::memory_order_release); }

bool writeDebugRecordTo(int fd, char const* last_line) {
  record_frozen.store(1);
  for (long waited = 0; record_change.load() != kNoChange && waited < kChangeWaitMs; waited += 10) {
    timespec const ten_ms = {0, 10 * 1000 * 1000};
    nanosleep(&ten_ms, nullptr);
  }
  int const stuck = record_change.load();
  // A stuck addition has not counted its entry yet; a stuck removal is freeing the
  // oldest entry's room.
  std::deque<std::string> const& record = dbgrecord();
  auto entry = record.begin();
  if (stuck == kEvicting && entry != record.end()) ++entry;
  for (; entry != record.end(); ++entry) dumpEntry(fd, *entry);
  if (stuck == kAdding)
    if (std::string const* adding = record_adding.load()) dumpEntry(fd, *adding);
  dumpBytes(fd, last_line, std::strlen(last_line));
  dumpBytes(fd, "\n", 1);
  dumpFlush(fd);
  return dump_ok;
}

std::string writeDebug() {
  std::string const name = getTempFilename();
  std::ofstream out(name.c_str(), std::ios::out | std::ios::trunc);
  if (out.fail()) return std::string();
  for (std::string const& entry : dbgrecord()) {
    std::string::size_type end = entry.find_last_not_of('\n');
    out.write(entry.data(), end == std::string::npos ? 0 : static_cast<std::streamsize>(end + 1));
    out.put('\n');
  }
  // A short dump still sits in the stream's buffer here: only flushing it, and closing
  // the file, shows whether it reached the disk whole (a full /tmp fails only then).
  out.flush();
  if (out.fail()) return std::string();
  out.close();
  if (out.fail()) return std::string();
  return name;
}

// Each step is one the failure's end would do in the path's place: once the end has
// taken over, the path stops at the next one (failure_end.h).
void Prepare911(char const* file, int line) {
  if (!FLAGS_report) {
    markDumpSettled(nullptr);
    markReporterSettled();
    return;
  }
  beginPathStep();
  std::string const dump = writeDebug();
  markDumpSettled(dump.empty() ? nullptr : dump.c_str());
  endPathStep();
  if (dump.empty()) {
    markReporterSettled();
    LOGF("Failed to write file, aborting with a vengeance\n");
    return;
  }
  LOGF("Wrote debug dump to %s\n", dump.c_str());

  std::string const size = StringPrintf("%d", exesize());
  std::string const line_text = StringPrintf("%d", line);
  std::string const version = std::string(game_slug) + "-" + game_version;

  using namespace boost::assign;
  std::vector<std::string> args;
  push_back(args)(game_slug)(dump)(version)(file)(line_text)(size);
  beginPathStep();
  SpawnProcess("reporter", args);
  markReporterSettled();
  endPathStep();
}
