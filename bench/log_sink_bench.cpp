// One million log lines through LOGF and the engine's log sink, standard output sent to
// /dev/null: lines per second, and the debug record's size and the process's resident
// memory, which stay flat once the record is full.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "vorn/log.h"
#include "zemble/debug_911_on.h"
#include "zemble/log_sink.h"

namespace {

long residentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_LogSinkMillionLines(benchmark::State& state) {
  LogToFunction(log_to_debugstring, false);
  long const lines = 1000000;
  long resident_when_full = 0, resident_at_end = 0;
  for (auto _ : state) {
    std::fflush(stdout);
    int const saved = dup(STDOUT_FILENO);
    int const null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    for (long i = 0; i < lines; ++i) {
      LOGF("frame %ld: a log line of ordinary length, like the engine writes\n", i);
      if (i == lines / 10) resident_when_full = residentKilobytes();
    }
    std::fflush(stdout);
    resident_at_end = residentKilobytes();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null);
  }
  state.counters["lines_per_second"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.counters["record_entries"] = static_cast<double>(dbgrecord().size());
  state.counters["rss_growth_kb_after_full"] = static_cast<double>(resident_at_end - resident_when_full);
}
BENCHMARK(BM_LogSinkMillionLines)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
