// What the game's drawing costs beside a plain program making the same OpenGL calls:
// 1000 quads in immediate mode with a colour each, the same quads through DrawArrays, an
// empty frame (clear, the copy of the finished frame that screenshots read, swap) and one
// screenshot per frame. The game's side is the real lumen_drift, started as the game is
// (zemble_init and everything it sets for the process), drawing through `gl` from
// draw_cost/stage.lua; the plain side is draw_cost_plain, a bare SDL2 + OpenGL program
// with the C library's allocator as it comes.
//
// Each side runs in a fresh process of its own, both started by this benchmark before
// either draws, and they take turns, one round of passes each. A baseline in this process
// would share whatever the engine set for the process (an allocator option, signal
// dispositions), and earlier benchmarks in this process run the engine too; a baseline
// measured before the engine's start-up would not share the machine's load of the moment.
// Run under a display, see README.md.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Many short rounds, taking turns: the machine's load changes less within a pair of them.
constexpr int kRounds = 15;

struct Work {
  char const* name;     // as stage.lua and plain.cpp name it
  char const* title;    // as printed
  int frames;           // per round
  double target;
};

Work const kImmediate = {"immediate", "1000 quads in immediate mode, a colour each", 40, 1.10};
Work const kArrays = {"arrays", "1000 quads through DrawArrays", 40, 1.10};
Work const kEmpty = {"empty", "an empty frame with the copy of the shown frame", 40, 1.10};
Work const kScreenshot = {"screenshot", "one screenshot per frame", 5, 1.15};

struct Times {
  double wall = 0, cpu = 0;
};

// One side: a process that takes rounds on one pipe and answers on another.
class Side {
 public:
  Side(std::vector<std::string> argv, fs::path const& dir) {
    int commands[2], results[2];
    if (pipe(commands) != 0 || pipe(results) != 0) return;
    argv.push_back(std::to_string(commands[0]));
    argv.push_back(std::to_string(results[1]));
    pid_ = fork();
    if (pid_ == 0) start(argv, dir, commands[1], results[0]);
    close(commands[0]);
    close(results[1]);
    commands_ = commands[1];
    results_ = results[0];
    fcntl(commands_, F_SETFD, FD_CLOEXEC);
    fcntl(results_, F_SETFD, FD_CLOEXEC);
  }

  ~Side() {
    if (pid_ <= 0) return;
    say("quit\n");
    close(commands_);
    close(results_);
    int status;
    waitpid(pid_, &status, 0);
  }

  // Milliseconds per pass of a round of `frames` passes of `work`, of the clock and of the
  // processor time of all the side's threads; zero if the side ended.
  Times Round(Work const& work) {
    Times times;
    if (!say(std::string(work.name) + " " + std::to_string(work.frames) + "\n")) return times;
    std::string answer;
    char c;
    while (read(results_, &c, 1) == 1 && c != '\n') answer += c;
    if (std::sscanf(answer.c_str(), "%lf %lf", &times.wall, &times.cpu) != 2) return Times();
    return times;
  }

 private:
  [[noreturn]] static void start(std::vector<std::string> const& argv, fs::path const& dir, int ours_a, int ours_b) {
    close(ours_a);
    close(ours_b);
    // The log goes to a file: nothing here reads the side's output.
    int log = open((dir / (fs::path(argv[0]).filename().string() + ".log")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(dir.c_str()) != 0 || log < 0) _exit(127);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    std::vector<char*> args;
    for (std::string const& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }

  bool say(std::string const& line) {
    return pid_ > 0 && write(commands_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }

  pid_t pid_ = -1;
  int commands_ = -1, results_ = -1;
};

// A working directory for both sides: the game's stage, the engine's wrap.lua and the font.
bool make_directory(fs::path const& dir) {
  fs::path source(LUMEN_SOURCE_DIR);
  std::error_code error;
  fs::create_directories(dir / "data", error);
  fs::create_directories(dir / "zemble", error);
  for (auto [from, to] : {std::pair{source / "zemble" / "wrap.lua", dir / "zemble" / "wrap.lua"},
                          std::pair{source / "Corvine.ttf", dir / "Corvine.ttf"},
                          std::pair{source / "bench" / "draw_cost" / "stage.lua", dir / "data" / "stage.lua"}}) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) return false;
  }
  return true;
}

// The built game, or another build of it named by LUMEN_BINARY (as the end-to-end tests
// take it), to compare two builds against the same baseline.
std::string gameBinary() {
  char const* other = std::getenv("LUMEN_BINARY");
  return other && *other ? other : LUMEN_GAME_BINARY;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The medians of a side's rounds and of the game's per-round ratios to the plain side.
struct Series {
  std::vector<double> game, plain, ratios;

  void Add(double g, double p) {
    game.push_back(g);
    plain.push_back(p);
    ratios.push_back(g / p);
  }
  double Ratio() const { return median(ratios); }
  double Lowest() const { return *std::min_element(ratios.begin(), ratios.end()); }
  double Highest() const { return *std::max_element(ratios.begin(), ratios.end()); }
};

void BM_DrawCost(benchmark::State& state, Work const& work) {
  fs::path dir = fs::temp_directory_path() / ("draw_cost_bench." + std::to_string(getpid()));
  if (!make_directory(dir)) return state.SkipWithError("cannot make the game directory (is Corvine.ttf set up?)");
  Series wall, cpu;
  for (auto _ : state) {
    Side game({gameBinary(), "--noreport"}, dir);
    Side plain({DRAW_COST_PLAIN_BINARY}, dir);
    // A first round each, not counted: start-up, first-use allocations, the JIT's traces.
    game.Round(work);
    plain.Round(work);
    for (int round = 0; round < kRounds; ++round) {
      // Turns alternate who goes first, so a drift of the machine's load favours neither.
      Times g, p;
      if (round % 2) {
        p = plain.Round(work);
        g = game.Round(work);
      } else {
        g = game.Round(work);
        p = plain.Round(work);
      }
      if (g.wall <= 0 || p.wall <= 0 || g.cpu <= 0 || p.cpu <= 0) break;
      wall.Add(g.wall, p.wall);
      cpu.Add(g.cpu, p.cpu);
    }
  }
  std::error_code error;
  fs::remove_all(dir, error);
  if (wall.ratios.size() < static_cast<size_t>(kRounds)) return state.SkipWithError("a side ended early (see its log)");
  double ratio = wall.Ratio();
  std::printf("\n%s, 1024 x 768, %d interleaved rounds of %d frames:\n", work.title, kRounds, work.frames);
  std::printf("  game %.3f ms, plain program %.3f ms per frame (medians)\n", median(wall.game), median(wall.plain));
  std::printf("  ratio %.2fx (rounds %.2fx .. %.2fx), target %.2fx: %s\n", ratio, wall.Lowest(), wall.Highest(),
              work.target, ratio <= work.target ? "met" : "NOT MET");
  // What each side's threads spent on the processor moves less with the machine's load
  // than the clock does: beside the ratio, not in place of it.
  std::printf("  processor time of all threads: game %.3f ms, plain %.3f ms per frame, ratio %.2fx (rounds %.2fx .. %.2fx)\n",
              median(cpu.game), median(cpu.plain), cpu.Ratio(), cpu.Lowest(), cpu.Highest());
  state.counters["ratio"] = ratio;
  state.counters["cpu ratio"] = cpu.Ratio();
  state.counters["game ms"] = median(wall.game);
  state.counters["plain ms"] = median(wall.plain);
}

BENCHMARK_CAPTURE(BM_DrawCost, ImmediateQuads, kImmediate)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawCost, ArrayQuads, kArrays)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawCost, EmptyWithCopy, kEmpty)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawCost, Screenshot, kScreenshot)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
