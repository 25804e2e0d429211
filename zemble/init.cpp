// The start-up registry.
#include "zemble/init.h"

std::multimap<int, InitFunction>& getFuncs() {
  // Created on first use, so registrations from any file's static initialisation
  // find it ready whatever order the files are initialised in.
  static std::multimap<int, InitFunction> funcs;
  return funcs;
}

InitterRegister::InitterRegister(InitFunction f, int priority) {
  // multimap::insert places a new entry after the existing ones of equal key.
  getFuncs().insert(std::make_pair(priority, f));
}

void initProgram(int* argc, char const*** argv) {
  for (auto const& entry : getFuncs()) entry.second(argc, argv);
}
