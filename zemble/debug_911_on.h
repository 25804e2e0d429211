// The debug record of recent log lines, the crash dump and the reporter launch.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "zemble/args.h"

ARGS_DECLARE_BOOL(report);

// How many of the most recent log lines the debug record keeps.
constexpr std::size_t kDebugRecordLines = 10000;

// The most recent log lines, oldest first, each as logged (trailing newlines kept).
std::deque<std::string>& dbgrecord();

// Writes the debug record to a new file from "/tmp/k-vox-XXXXXX", one line per entry
// with its trailing newlines replaced by one; returns the path, or "" when the file
// could not be opened, written whole (flushed) or closed.
std::string writeDebug();

// The failure path's reporting step: when the flag report is set, writes the crash
// dump and starts "reporter" with the game's identity and the failure's place.
void Prepare911(char const* file, int line);
