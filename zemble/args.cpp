// The flag parser.
#include "zemble/args.h"

namespace {
std::string ffile;
}

void setInitFlagFile(std::string const& path) { ffile = path; }
