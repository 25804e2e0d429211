// The failure path, the debug stack and the crash-function list.
#include "zemble/debug.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "zemble/crash_guard.h"
#include "zemble/debug_911_on.h"
#include "zemble/failure_end.h"
#include "zemble/failure_state_call.h"
#include "zemble/stack_trace.h"

namespace {

bool crashing = false;
bool stack_trace_enabled = true;
std::vector<StackPrinter*> dbgstack;
std::vector<void (*)()> cfc;

// The entry whose destructor found it out of order: only its base part is left, so
// it cannot print itself any more and the stack listing skips it.
StackPrinter const* entry_being_destroyed = nullptr;

}  // namespace

StackPrinter::StackPrinter() { dbgstack.push_back(this); }

StackPrinter::~StackPrinter() {
  if (dbgstack.back() != this) entry_being_destroyed = this;
  CHECK(dbgstack.back() == this);
  dbgstack.pop_back();
}

StackString::StackString(std::string const& text) : text_(text) {}

void StackString::Print() const { LOGF("  %s", text_.c_str()); }

void registerCrashFunction(void (*fct)()) { cfc.push_back(fct); }

void unregisterCrashFunction(void (*fct)()) {
  using std::count;
  CHECK(cfc.size());
  CHECK(count(cfc.begin(), cfc.end(), fct) >= 1);
  cfc.erase(std::find(cfc.begin(), cfc.end(), fct));
}

void CrashHandler(char const* file, int line) {
  for (size_t i = cfc.size(); i > 0; --i) cfc[i - 1]();
}

void disableStackTrace() { stack_trace_enabled = false; }

// A path that the failure's end has taken over meanwhile stops here: the end exits.
void seriouslyCrash() {
  beginPathStep();
  endPathStep();
  std::exit(-1);
}

// Kept out of line and with a frame of its own while the tracer runs (no tail call):
// the native trace counts its frames from here, so its first address is the return
// into HandleFailure.
__attribute__((noinline, optimize("no-optimize-sibling-calls"))) void PrintDebugStack() {
  size_t const n = dbgstack.size();
  for (size_t i = n; i > 0; --i) {
    StackPrinter const* entry = dbgstack[i - 1];
    if (entry == entry_being_destroyed) continue;
    LOGF("Stack entry:\n");
    entry->Print();
  }
  LOGF("End of stack\n");
  if (stack_trace_enabled) dumpStackTrace();
}

void HandleFailure(char const* file, int line) {
  if (crashing) {
    LOGF("Error in crash handling somewhere, terminating extremely abruptly");
    seriouslyCrash();
  }
  crashing = true;
  noteFailurePlace(file, line);
  armCrashWatchdog();
  // A fault inside the scripts' state call comes here with the call's bound still
  // running; from here on the path has its own bounds. What the call started ends
  // here, whichever way the path came (the call's error, a fault during it or after
  // it), before the path starts anything of its own.
  endBoundedStateCall();
  killStateCallCommands();
  PrintDebugStack();
  Prepare911(file, line);
  seriouslyCrash();
}
