// The debug record, the crash dump and the reporter launch.
#include "zemble/debug_911_on.h"

#include <fstream>
#include <vector>

#include <boost/assign/list_inserter.hpp>

#include "game.h"
#include "vorn/log.h"
#include "zemble/os.h"
#include "zemble/util.h"

ARGS_DEFINE_BOOL(report, true, "Attempt to report errors");

std::deque<std::string>& dbgrecord() {
  static std::deque<std::string> record;
  return record;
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

void Prepare911(char const* file, int line) {
  if (!FLAGS_report) return;
  std::string const dump = writeDebug();
  if (dump.empty()) {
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
  SpawnProcess("reporter", args);
}
