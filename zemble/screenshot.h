// PNG screenshots of what the window shows.
#pragma once

#include <string>

// Writes the window's current picture to `path` as an upright 8-bit RGBA PNG. True when
// the whole file was written; false when it cannot be opened or the write fails, and,
// with a log line and no file, inside a primitive that OpenGL executes.
bool screenshot_to(std::string const& path);
