// The debug record, the crash dump and the reporter launch.
#include "zemble/debug_911_on.h"

std::deque<std::string>& dbgrecord() {
  static std::deque<std::string> record;
  return record;
}
