// The framework's system singleton: start-up, one pass of events and drawing, clocks.
#pragma once

#include <cstdint>

class System {
 public:
  // Starts SDL's timer and event subsystems. Fatal when SDL cannot start.
  void Init();
  // Handles every pending event (key events reach the listeners), then draws the
  // window's frame tree once and swaps. Does nothing visible when no window is open.
  void Think();
  // Milliseconds since Init; never decreases.
  int GetTime() const;
  // Microseconds since Init, from the monotonic clock.
  int64_t GetTimeMicro() const;
  void ShutDown();
};

System* system();

// For a caller that is ending the process under a guard of its own: from now on SIGINT
// and SIGTERM end nothing, neither through the countdown of a quit already asked for
// nor as a second signal. Safe inside a signal handler.
void HoldQuitSignals();
