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

// The log sink brackets each change of the record with these, so that the failure's end
// can write the record from another thread while the thread that was changing it is
// stuck (on malloc's lock, say): beginRecordChange gives false once the record is frozen
// for that write, and the change is not made; `adding` is the entry about to be added.
// recordEvicting says the oldest entry is being removed.
bool beginRecordChange(std::string const* adding);
void recordEvicting();
void endRecordChange();
// For the failure's end: freezes the record for good and writes it to `fd` as writeDebug
// does, then `last_line`, with write() alone. An entry that a stuck change holds half
// removed is left out; one it was adding is written. False when a write fails.
bool writeDebugRecordTo(int fd, char const* last_line);

// Writes the debug record to a new file from "/tmp/k-vox-XXXXXX", one line per entry
// with its trailing newlines replaced by one; returns the path, or "" when the file
// could not be opened, written whole (flushed) or closed.
std::string writeDebug();

// The failure path's reporting step: when the flag report is set, writes the crash
// dump and starts "reporter" with the game's identity and the failure's place.
void Prepare911(char const* file, int line);
