// The start-up registry: initialisation steps contributed by any source file, run in
// ascending priority (equal priorities in registration order) by initProgram.
#pragma once

#include <boost/function.hpp>

#include <map>

typedef boost::function<void(int*, char const***)> InitFunction;

std::multimap<int, InitFunction>& getFuncs();

// A file-level object of this class registers `f` at `priority` before main runs.
class InitterRegister {
 public:
  InitterRegister(InitFunction f, int priority);
};

// Runs every registered function with the two pointers, lowest priority first.
void initProgram(int* argc, char const*** argv);
