// The debug record, the crash dump and the reporter launch.
#include "zemble/debug_911_on.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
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

// A dump written to its file by write() alone, through room of its own in large pieces:
// nothing allocated, no lock taken. The ordinary path and the failure's end each have
// one, as the end may write while the path's thread is stuck in the middle of its own.
struct DumpWriter {
  int fd = -1;
  char buffer[64 * 1024];
  size_t buffered = 0;
  bool ok = true;

  void flush() {
    for (size_t at = 0; at < buffered && ok;) {
      ssize_t const n = write(fd, buffer + at, buffered - at);
      if (n > 0)
        at += static_cast<size_t>(n);
      else if (n < 0 && errno == EINTR)
        continue;
      else
        ok = false;
    }
    buffered = 0;
  }

  void bytes(char const* data, size_t size) {
    while (size > 0 && ok) {
      if (buffered == sizeof buffer) flush();
      size_t const n = std::min(size, sizeof buffer - buffered);
      std::memcpy(buffer + buffered, data, n);
      buffered += n;
      data += n;
      size -= n;
    }
  }

  // One entry as one line: its trailing newlines replaced by one.
  void entry(char const* text, size_t size) {
    while (size > 0 && text[size - 1] == '\n') --size;
    bytes(text, size);
    bytes("\n", 1);
  }
  void entry(std::string const& text) { entry(text.data(), text.size()); }

  // Writes out what is held; false when any of it failed.
  bool finish() {
    flush();
    return ok;
  }
};

DumpWriter path_dump;
DumpWriter end_dump;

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
  end_dump.fd = fd;
  for (; entry != record.end(); ++entry) end_dump.entry(*entry);
  if (stuck == kAdding)
    if (std::string const* adding = record_adding.load()) end_dump.entry(*adding);
  end_dump.entry(last_line, std::strlen(last_line));
  return end_dump.finish();
}

std::string writeDebug() {
  std::string const name = getTempFilename();
  if (name.empty()) return std::string();
  path_dump.fd = open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (path_dump.fd < 0) return std::string();
  for (std::string const& entry : dbgrecord()) path_dump.entry(entry);
  // Only writing the last of it out, and closing the file, shows whether a short dump
  // reached the disk whole (a full /tmp fails only then).
  bool const written = path_dump.finish();
  return close(path_dump.fd) == 0 && written ? name : std::string();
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
