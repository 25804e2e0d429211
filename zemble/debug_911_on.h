// The debug record of recent log lines, the crash dump and the reporter launch.
#pragma once

#include <deque>
#include <string>

// The most recent log lines, oldest first, at most 10000.
std::deque<std::string>& dbgrecord();
