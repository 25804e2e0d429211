// PNG screenshots of what the window shows.
#pragma once

#include <string>

// Writes the window's current picture to `path` as an upright 8-bit RGBA PNG. True when
// the whole file was written; false when it cannot be opened or the write fails, and,
// with a log line and no file (an existing one left as it was), when OpenGL gives no
// picture: inside a primitive that it executes, or when it refuses the read back. While a
// display list is compiled the shot puts no call into it.
bool screenshot_to(std::string const& path);
