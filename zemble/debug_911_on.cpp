// The debug record, the crash dump and the reporter launch.
#include "zemble/debug_911_on.h"

#include "zemble/args.h"

ARGS_DEFINE_BOOL(report, true, "Attempt to report errors");

std::deque<std::string>& dbgrecord() {
  static std::deque<std::string> record;
  return record;
}
