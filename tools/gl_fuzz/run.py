#!/usr/bin/env python3
"""Runs the gl fuzz stage (stage.lua beside this file) in the real game, one seed per run.

  tools/gl_fuzz/run.py --seeds 1-20                  seeds 1 to 20, build/lumen_drift
  tools/gl_fuzz/run.py --minutes 30 --jobs 2 --asan  new seeds for 30 minutes, build-asan's binary
  tools/gl_fuzz/run.py --minutes 30 --heap-check     under glibc's heap check
  tools/gl_fuzz/run.py --seeds 7 --trace             write every call to seed-7.log.trace
  tools/gl_fuzz/run.py --replay out/seed-7.log.trace [--since F] [--upto F] [--minimize]
                                                     the traced calls alone, frame by frame;
                                                     --minimize drops those the crash does not need

Each run gets a fresh working directory (data/stage.lua, the enumerant names, zemble/wrap.lua,
the font). A run that does not end with status 0 and its "done" line is a crash: its log is
kept in the output directory (--out, default /tmp/gl_fuzz) with the seed, the frame and
the count of calls made before it. Runs start under xvfb-run when no display is set.
"""
import argparse
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))

# What a run may take of the shared machine's memory: as address space for plain runs, as
# resident memory for AddressSanitizer's (its shadow memory is address space it reserves).
MEMORY_MB = 4096
ASAN_OPTIONS = ("detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=1024:"
                "hard_rss_limit_mb=%d" % MEMORY_MB)

REPLAY_PRELUDE = """
function rep(n, v) local t = {} for i = 1, n do t[i] = v end return t end
function ramp(n) local t = {} for i = 1, n do t[i] = i end return t end
local frames, last = {}, 0
local function block(f) f() end
local function add(where, fn)
  local f = frames[where] or {}
  frames[where] = f
  f[#f + 1] = fn
end
"""

REPLAY_LOOP = """
-- The framework's own frames, as the fuzz stage makes them.
texts = {}
for i = 1, 3 do
  texts[i] = Text_Make("fuzz " .. i)
  texts[i]:Move(100 + 150 * i, 100 + 80 * i)
end
fader = Fader_Make()
fader:SetOpacity(0.3)
Perfbar_Set(true)
local frame = 0
local function run(where)
  for _, calls in ipairs(frames[where] or {}) do calls() end
end
function render() frame = frame + 1 print("gl_fuzz frame " .. frame) run("R" .. frame) end
function UI_Loop()
  run("U" .. frame)
  if frame >= last then print("gl_fuzz done") TriggerExit() end
end
function gcstep() collectgarbage("step") end
function UI_Key() end
function fuckshit() return "" end
function de_fuckshit() end
"""


def enum_names():
    with open(os.path.join(ROOT, "zemble", "gl_enums.cpp")) as f:
        src = "\n".join(line for line in f if not line.lstrip().startswith("#"))
    found = re.findall(r'ROW\((\w+)\)|SAME_AS\((\w+),|\{"(\w+)",', src)
    return [a or b or c for a, b, c in found]


def make_workdir(stage_text):
    work = tempfile.mkdtemp(prefix="gl-fuzz-")
    os.makedirs(os.path.join(work, "data"))
    os.makedirs(os.path.join(work, "zemble"))
    with open(os.path.join(work, "data", "stage.lua"), "w") as f:
        f.write(stage_text)
    with open(os.path.join(work, "data", "gl_fuzz_names.lua"), "w") as f:
        f.write("return {" + ",".join('"%s"' % n for n in enum_names()) + "}\n")
    shutil.copy(os.path.join(ROOT, "zemble", "wrap.lua"), os.path.join(work, "zemble", "wrap.lua"))
    os.symlink(os.path.join(ROOT, "Corvine.ttf"), os.path.join(work, "Corvine.ttf"))
    return work


def game_env(args):
    env = dict(os.environ)
    env.setdefault("ALSOFT_DRIVERS", "null")
    env.setdefault("ASAN_OPTIONS", ASAN_OPTIONS)
    if args.heap_check:
        lib = subprocess.run(["gcc", "-print-file-name=libc_malloc_debug.so.0"], stdout=subprocess.PIPE,
                             universal_newlines=True).stdout.strip()
        env["LD_PRELOAD"] = lib
        env["MALLOC_CHECK_"] = "3"
    return env


def memory_limit(args):
    if "asan" in os.path.basename(os.path.dirname(args.binary)):
        return None
    limit = MEMORY_MB << 20
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


def run_game(args, stage_text, game_args, log_path):
    """Runs one game to its end; returns (status, seconds, the log's text)."""
    work = make_workdir(stage_text)
    start = time.time()
    with open(log_path, "w") as log:
        proc = subprocess.Popen([args.binary, "--noreport"] + game_args, cwd=work, env=game_env(args),
                                stdout=log, stderr=subprocess.STDOUT, preexec_fn=memory_limit(args))
        try:
            status = proc.wait(timeout=args.timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            status = "timeout"
    trace = os.path.join(work, "gl_fuzz_trace.txt")
    if os.path.exists(trace):
        shutil.move(trace, log_path + ".trace")
    shutil.rmtree(work, ignore_errors=True)
    with open(log_path, errors="replace") as f:
        return status, time.time() - start, f.read()


def last_match(pattern, text):
    found = re.findall(pattern, text)
    return found[-1] if found else None


# The first words of the lines that tell what went wrong, in the order they are looked for.
FAULT_MARKS = ("ERROR: AddressSanitizer:", "SUMMARY: ", "free(): ", "malloc(): ", "realloc(): ",
               "double free", "corrupted ", "munmap_chunk", "Error at ", "Segmentation")


def fault_lines(text):
    """The lines of a log that report the fault, the most telling first; trace lines skipped."""
    found = {}
    for line in text.splitlines():
        if line.startswith("gl_fuzz"):
            continue
        for rank, mark in enumerate(FAULT_MARKS):
            if mark in line and rank not in found:
                found[rank] = line[:300]
    return [found[r] for r in sorted(found)][:4]


def describe(status, text):
    """One line: how the run ended, where, and the first lines of the fault's report."""
    frame = last_match(r"gl_fuzz frame (\d+)", text)
    calls = last_match(r"gl_fuzz frame \d+ seed=\d+ calls=(\d+)", text)
    if status == 0 and "gl_fuzz done" in text:
        done = last_match(r"gl_fuzz done .*calls=(\d+)", text)
        return True, "clean, %s calls" % done
    fault = [line.strip() for line in fault_lines(text)]
    return False, "status %s in frame %s after %s calls: %s" % (status, frame, calls, " | ".join(fault[:4]))


def fuzz_one(args, seed, stage_text):
    log_path = os.path.join(args.out, "seed-%d.log" % seed)
    words = [w for w, on in (("trace", args.trace), ("mesa", args.mesa), ("noarrays", args.noarrays)) if on]
    game_args = [str(seed), str(args.frames), str(args.calls)] + words
    status, seconds, text = run_game(args, stage_text, game_args, log_path)
    clean, line = describe(status, text)
    if clean and not args.keep_logs:
        for path in (log_path, log_path + ".trace"):
            if os.path.exists(path):
                os.unlink(path)
    calls = int(last_match(r"gl_fuzz done .*calls=(\d+)", text) or
                last_match(r"gl_fuzz frame \d+ seed=\d+ calls=(\d+)", text) or 0)
    return clean, calls, "seed %d (%.0fs): %s%s" % (seed, seconds, line, "" if clean else " [" + log_path + "]")


def seeds_from(text):
    first, _, last = text.partition("-")
    return list(range(int(first), int(last or first) + 1))


def fuzz(args):
    with open(os.path.join(HERE, "stage.lua")) as f:
        stage_text = f.read()
    os.makedirs(args.out, exist_ok=True)
    lock = threading.Lock()
    totals = {"runs": 0, "crashes": 0, "calls": 0}
    seeds = iter(seeds_from(args.seeds)) if args.seeds else None
    deadline = time.time() + 60 * args.minutes if args.minutes else None
    counter = [args.first_seed]

    def next_seed():
        with lock:
            if seeds is not None:
                return next(seeds, None)
            if time.time() >= deadline:
                return None
            counter[0] += 1
            return counter[0] - 1

    def worker():
        while True:
            seed = next_seed()
            if seed is None:
                return
            clean, calls, line = fuzz_one(args, seed, stage_text)
            with lock:
                totals["runs"] += 1
                totals["crashes"] += 0 if clean else 1
                totals["calls"] += calls
                print(line, flush=True)

    threads = [threading.Thread(target=worker) for _ in range(args.jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print("runs %(runs)d, crashes %(crashes)d, calls made about %(calls)d" % totals, flush=True)
    return 1 if totals["crashes"] else 0


def traced_calls(log_path, upto=None, since=None):
    """The calls a traced log made: (place, frame, index, call text) in order."""
    calls = []
    with open(log_path, errors="replace") as f:
        for line in f:
            m = re.match(r"gl_fuzz call ([RU])(\d+) (\d+) (.*)$", line.rstrip("\n"))
            frame = int(m.group(2)) if m else 0
            if m and not (upto and frame > upto) and not (since and frame < since):
                calls.append((m.group(1), int(m.group(2)), m.group(3), m.group(4)))
    return calls


def replay_stage(calls):
    """A start script making `calls` alone, each in the frame and place it had."""
    lines = [REPLAY_PRELUDE]
    made = []
    for place, frame, index, text in calls:
        made.append('add("%s%d", function() pcall(function() %s end) end)  -- call %s' % (place, frame, text, index))
    # Blocks of calls in functions of their own: a Lua function holds only so many constants.
    for i in range(0, len(made), 200):
        lines.append("block(function()\n" + "\n".join(made[i:i + 200]) + "\nend)")
    lines.append("last = %d" % max([c[1] for c in calls] + [1]))
    lines.append(REPLAY_LOOP)
    return "\n".join(lines)


def fault_kind(text):
    """What a crash looks like, to tell whether a smaller replay meets the same fault."""
    for line in fault_lines(text):
        m = re.match(r"(?:ERROR: AddressSanitizer: ([\w-]+)|Error at (.*))", line)
        return (m.group(1) or m.group(2)) if m else line
    return None


def replay(args):
    calls = traced_calls(args.replay, args.upto, args.since)
    os.makedirs(args.out, exist_ok=True)
    if args.minimize:
        calls = minimize(args, calls)
    stage_text = replay_stage(calls)
    with open(os.path.join(args.out, "replay-stage.lua"), "w") as f:
        f.write(stage_text)
    log_path = os.path.join(args.out, "replay.log")
    status, seconds, text = run_game(args, stage_text, [], log_path)
    clean, line = describe(status, text)
    print("replay of %d calls from %s (%.0fs): %s [%s]" % (len(calls), args.replay, seconds, line, log_path))
    return 0 if clean else 1


def minimize(args, calls):
    """The fewest calls found (by halving, then one by one) that still meet the same fault."""
    log_path = os.path.join(args.out, "minimize.log")

    def fails(subset):
        status, _, text = run_game(args, replay_stage(subset), [], log_path)
        return not describe(status, text)[0] and fault_kind(text) == kind

    status, _, text = run_game(args, replay_stage(calls), [], log_path)
    kind = fault_kind(text)
    if describe(status, text)[0] or kind is None:
        print("the replay of all %d calls does not crash" % len(calls), flush=True)
        return calls
    chunk = len(calls) // 2
    while chunk >= 1:
        i = 0
        while i < len(calls):
            trial = calls[:i] + calls[i + chunk:]
            if trial and fails(trial):
                calls = trial
                print("  %d calls still meet %s" % (len(calls), kind), flush=True)
            else:
                i += chunk
        chunk //= 2
    return calls


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--binary", help="the game to run (default build/lumen_drift, or build-asan's with --asan)")
    p.add_argument("--asan", action="store_true", help="run build-asan/lumen_drift")
    p.add_argument("--heap-check", action="store_true", help="run under glibc's heap check")
    p.add_argument("--seeds", help="a seed or a range of seeds, as 5 or 1-40")
    p.add_argument("--minutes", type=float, help="new seeds until this much time has passed")
    p.add_argument("--first-seed", type=int, default=1, help="the first seed with --minutes")
    p.add_argument("--frames", type=int, default=200)
    p.add_argument("--calls", type=int, default=2000, help="calls made in each frame's render")
    p.add_argument("--jobs", type=int, default=1)
    p.add_argument("--trace", action="store_true", help="write every call before it is made to LOG.trace")
    p.add_argument("--mesa", action="store_true", help="also make the calls known to crash inside Mesa")
    p.add_argument("--noarrays", action="store_true",
                   help="avoid the ways around the client-array record (see stage.lua)")
    p.add_argument("--timeout", type=float, default=900, help="seconds before a run counts as hung")
    p.add_argument("--keep-logs", action="store_true", help="keep the logs of clean runs too")
    p.add_argument("--out", default="/tmp/gl_fuzz")
    p.add_argument("--replay", help="a traced log whose calls to make alone")
    p.add_argument("--upto", type=int, help="with --replay: the last frame to replay")
    p.add_argument("--since", type=int, help="with --replay: the first frame to replay")
    p.add_argument("--minimize", action="store_true", help="with --replay: drop every call the crash does not need")
    args = p.parse_args()
    if not args.binary:
        args.binary = os.path.join(ROOT, "build-asan" if args.asan else "build", "lumen_drift")
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable] + sys.argv)
    if args.replay:
        return replay(args)
    if not args.seeds and not args.minutes:
        p.error("give --seeds, --minutes or --replay")
    return fuzz(args)


if __name__ == "__main__":
    sys.exit(main())
