// Flags: typed globals set from the settings file and the command line.
#pragma once

#include <string>

// Names the settings file that the flag parser reads (relative to the working directory).
void setInitFlagFile(std::string const& path);
