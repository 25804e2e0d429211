#!/usr/bin/env python3
"""Runs the gl fuzz stage (stage.lua beside this file) in the real game, one seed per run.

  tools/gl_fuzz/run.py --seeds 1-20                  seeds 1 to 20, build/lumen_drift
  tools/gl_fuzz/run.py --minutes 30 --jobs 2 --asan  new seeds for 30 minutes, build-asan's binary
                                                     (configured and built first when needed)
  tools/gl_fuzz/run.py --minutes 30 --heap-check     under glibc's heap check
  tools/gl_fuzz/run.py --seeds 7 --trace             write every call to seed-7.log.trace, kept
                                                     however the run ends
  tools/gl_fuzz/run.py --replay seed-7.log [--since F] [--upto F] [--minimize]
                                                     the traced calls alone, frame by frame, from
                                                     the trace beside the log (kept when the log is
                                                     not), or the trace named; a name not found from
                                                     here is looked for in the output directory;
                                                     --minimize drops those the crash does not need;
                                                     the calls replayed (or cut down to) are the start
                                                     script replay-stage.lua in the output directory

Each run gets a fresh working directory (data/stage.lua, the enumerant names, the call
counter count.lua, zemble/wrap.lua, the font). A run that does not end with status 0 and its
"done" line is a crash, and one still running after --timeout seconds has hung: the log of
either is kept in the output directory with the seed, the frame and the count of calls made
up to its end (the game stores the count as each call starts, the one under way included);
other logs go unless --keep-logs is given, traces never. The output directory is --out, or
else gl_fuzz-UID in the temporary directory ($TMPDIR, else /tmp), made for this user alone;
the tool prints which. --minutes bounds the whole run: at that time the runs still going
are ended and reported as stopped by the time limit. Without --binary the game is built
first (build/, or build-asan/ with --asan, configured as ./test does when it is not yet).
Runs start under xvfb-run when no display is set.
"""
import argparse
import os
import re
import resource
import shutil
import stat
import struct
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
function ramp(n, first) local t = {} for i = 1, n do t[i] = (first or 1) + i - 1 end return t end
local frames, last = {}, 0
local function block(f) f() end
-- counted: a call of the run's own count (a random call or one of a sequence), not one of the
-- checks it made to steer clear of faults or a change to the framework's frames.
local ok_count, store_count = pcall(dofile, "data/gl_fuzz_count.lua")
if not ok_count or type(store_count) ~= "function" then store_count = function() end end
local function add(where, fn, counted)
  local f = frames[where] or {}
  frames[where] = f
  f[#f + 1] = {fn, counted}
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
local frame, made = 0, 0
local function run(where)
  for _, call in ipairs(frames[where] or {}) do
    if call[2] then
      made = made + 1
      store_count(made)
    end
    call[1]()
  end
end
function render() frame = frame + 1 print("gl_fuzz frame " .. frame) run("R" .. frame) end
function UI_Loop()
  run("U" .. frame)
  if frame >= last then print("gl_fuzz done frames=" .. frame .. " calls=" .. made) TriggerExit() end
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
    shutil.copy(os.path.join(HERE, "count.lua"), os.path.join(work, "data", "gl_fuzz_count.lua"))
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


# What became of a run: the first two are no finding, the last two are.
CLEAN, STOPPED_BY_LIMIT, HANG, CRASH = "clean", "stopped", "hang", "crash"


def stored_count(work):
    """The count of calls the game in `work` stored as each call started (count.lua), or
    None when it stored none."""
    try:
        with open(os.path.join(work, "gl_fuzz_count"), "rb") as f:
            return int(struct.unpack("=d", f.read(8))[0])
    except (OSError, struct.error):
        return None


def run_game(args, stage_text, game_args, log_path, deadline=None):
    """Runs one game to its end, for at most --timeout seconds and not past `deadline` (a
    time.time() value); returns (status, seconds, the log's text, the calls it made or
    None). The status is the exit status, HANG when the timeout ended the game, or
    STOPPED_BY_LIMIT when the deadline did."""
    work = make_workdir(stage_text)
    start = time.time()
    wait, ended = args.timeout, HANG
    if deadline is not None and deadline - start < wait:
        wait, ended = max(0.0, deadline - start), STOPPED_BY_LIMIT
    with open(log_path, "w") as log:
        proc = subprocess.Popen([args.binary, "--noreport"] + game_args, cwd=work, env=game_env(args),
                                stdout=log, stderr=subprocess.STDOUT, preexec_fn=memory_limit(args))
        try:
            status = proc.wait(timeout=wait)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            status = ended
    trace = os.path.join(work, "gl_fuzz_trace.txt")
    if os.path.exists(trace):
        shutil.move(trace, log_path + ".trace")
    calls = stored_count(work)
    shutil.rmtree(work, ignore_errors=True)
    with open(log_path, errors="replace") as f:
        return status, time.time() - start, f.read(), calls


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


FRAME_START_COUNT = r"gl_fuzz frame \d+ seed=\d+ calls=(\d+)"


def describe(status, text, timeout, calls):
    """What became of the run (CLEAN, STOPPED_BY_LIMIT, HANG or CRASH), and one line saying
    so: where, and the first lines of the fault's report. `calls` is the count the game
    stored (the call under way included), or None; then the count at the last frame's
    start is all there is to tell."""
    frame = last_match(r"gl_fuzz frame (\d+)", text)
    at_frame_start = last_match(FRAME_START_COUNT, text)
    where = "in frame %s" % frame if frame else "before its first frame"
    if calls is not None and (frame or calls):
        where += " after %d calls" % calls
    elif at_frame_start:
        where += " after at least %s calls" % at_frame_start
    if status == 0 and "gl_fuzz done" in text:
        return CLEAN, "clean, %s calls" % last_match(r"gl_fuzz done .*calls=(\d+)", text)
    if status == STOPPED_BY_LIMIT:
        return STOPPED_BY_LIMIT, "stopped by the time limit " + where
    if status == HANG:
        return HANG, "hung: still running after %g s, %s" % (timeout, where)
    fault = [line.strip() for line in fault_lines(text)]
    return CRASH, "status %s %s: %s" % (status, where, " | ".join(fault[:4]))


def fuzz_one(args, seed, stage_text, deadline):
    """Runs one seed; returns how it ended, the calls it made and the line that says so."""
    log_path = os.path.join(args.out, "seed-%d.log" % seed)
    words = [w for w, on in (("trace", args.trace), ("mesa", args.mesa), ("noarrays", args.noarrays)) if on]
    game_args = [str(seed), str(args.frames), str(args.calls)] + words
    status, seconds, text, stored = run_game(args, stage_text, game_args, log_path, deadline)
    kind, line = describe(status, text, args.timeout, stored)
    finding = kind in (HANG, CRASH)
    trace_path = log_path + ".trace"
    # A trace asked for is kept however the run ends; the run's line names the log of a
    # finding, else the trace.
    if not finding and not args.keep_logs and os.path.exists(log_path):
        os.unlink(log_path)
    kept = log_path if finding else trace_path if args.trace and os.path.exists(trace_path) else None
    done = last_match(r"gl_fuzz done .*calls=(\d+)", text)
    calls = int(done) if done else stored if stored is not None else int(last_match(FRAME_START_COUNT, text) or 0)
    return kind, calls, "seed %d (%.0fs): %s%s" % (seed, seconds, line, " [" + kept + "]" if kept else "")


def seeds_from(text):
    first, _, last = text.partition("-")
    return list(range(int(first), int(last or first) + 1))


def fuzz(args):
    with open(os.path.join(HERE, "stage.lua")) as f:
        stage_text = f.read()
    print("gl_fuzz: the logs go to " + args.out, flush=True)
    lock = threading.Lock()
    totals = {"runs": 0, CLEAN: 0, CRASH: 0, HANG: 0, STOPPED_BY_LIMIT: 0, "calls": 0}
    seeds = iter(seeds_from(args.seeds)) if args.seeds else None
    deadline = time.time() + 60 * args.minutes if args.minutes else None
    counter = [args.first_seed]

    def next_seed():
        with lock:
            if deadline is not None and time.time() >= deadline:
                return None
            if seeds is not None:
                return next(seeds, None)
            counter[0] += 1
            return counter[0] - 1

    def worker():
        while True:
            seed = next_seed()
            if seed is None:
                return
            kind, calls, line = fuzz_one(args, seed, stage_text, deadline)
            with lock:
                totals["runs"] += 1
                totals[kind] += 1
                totals["calls"] += calls
                print(line, flush=True)

    threads = [threading.Thread(target=worker) for _ in range(args.jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print("runs %d, crashes %d, hangs %d, stopped by the time limit %d, calls made about %d"
          % (totals["runs"], totals[CRASH], totals[HANG], totals[STOPPED_BY_LIMIT], totals["calls"]), flush=True)
    return 1 if totals[CRASH] or totals[HANG] else 0


TRACED_CALL = r"gl_fuzz call ([RU])(\d+) (\d+) (.*)$"


def holds_traced_calls(path):
    with open(path, errors="replace") as f:
        return any(re.match(TRACED_CALL, line) for line in f)


def trace_to_replay(path, out):
    """The trace that --replay PATH means: PATH when it holds traced calls, else the trace
    beside the log PATH (which a clean run keeps without its log); a relative PATH not found
    from here is looked for in the output directory `out`. (None, why not) when there is no
    trace to replay."""
    places = [path] if os.path.isabs(path) else [path, os.path.join(out, path)]
    found = [place for place in places if os.path.isfile(place) or os.path.isfile(place + ".trace")]
    if not found:
        return None, ("no file %s to replay, nor a trace %s.trace beside it%s: a run keeps its log when it "
                      "crashes or hangs (or with --keep-logs), and its trace with --trace" % (
                          path, path, ", here or in " + out if len(places) > 1 else ""))
    path = found[0]
    beside = path + ".trace"
    for candidate in (path, beside):
        if os.path.isfile(candidate) and holds_traced_calls(candidate):
            return os.path.abspath(candidate), None
    if path.endswith(".trace"):
        return None, "%s holds no traced calls" % path
    return None, "%s holds no traced calls, nor is there a trace %s beside it that does (run the seed with --trace)" % (
        path, beside)


def traced_calls(log_path, upto=None, since=None):
    """The calls a traced log made: (place, frame, index, call text) in order."""
    calls = []
    with open(log_path, errors="replace") as f:
        for line in f:
            m = re.match(TRACED_CALL, line.rstrip("\n"))
            frame = int(m.group(2)) if m else 0
            if m and not (upto and frame > upto) and not (since and frame < since):
                calls.append((m.group(1), int(m.group(2)), m.group(3), m.group(4)))
    return calls


def counted(calls):
    """How many of the traced calls the run counted: its checks and its changes to the
    framework's frames are traced with the index 0 and are not counted."""
    return sum(1 for call in calls if call[2] != "0")


def replay_stage(calls):
    """A start script making `calls` alone, each in the frame and place it had."""
    lines = [REPLAY_PRELUDE]
    made = []
    for place, frame, index, text in calls:
        made.append('add("%s%d", function() pcall(function() %s end) end, %s)  -- call %s' % (
            place, frame, text, "true" if index != "0" else "false", index))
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
    print("gl_fuzz: the replay goes to " + args.out, flush=True)
    if args.minimize:
        calls = minimize(args, calls)
    stage_text = replay_stage(calls)
    stage_path = os.path.join(args.out, "replay-stage.lua")
    with open(stage_path, "w") as f:
        f.write(stage_text)
    log_path = os.path.join(args.out, "replay.log")
    status, seconds, text, stored = run_game(args, stage_text, [], log_path)
    kind, line = describe(status, text, args.timeout, stored)
    print("replay of %d calls from %s (%.0fs): %s [%s]" % (counted(calls), args.replay, seconds, line, log_path))
    print("%s %d calls and %d checks: %s" % ("cut down to" if args.minimize else "the replay made",
                                              counted(calls), len(calls) - counted(calls), stage_path))
    return 0 if kind == CLEAN else 1


def minimize(args, calls):
    """The fewest calls found (by halving, then one by one) that still meet the same fault."""
    log_path = os.path.join(args.out, "minimize.log")

    def fails(subset):
        status, _, text, stored = run_game(args, replay_stage(subset), [], log_path)
        return describe(status, text, args.timeout, stored)[0] == CRASH and fault_kind(text) == kind

    status, _, text, stored = run_game(args, replay_stage(calls), [], log_path)
    kind = fault_kind(text)
    if describe(status, text, args.timeout, stored)[0] != CRASH or kind is None:
        print("the replay of all %d calls does not crash" % counted(calls), flush=True)
        return calls
    chunk = len(calls) // 2
    while chunk >= 1:
        i = 0
        while i < len(calls):
            trial = calls[:i] + calls[i + chunk:]
            if trial and fails(trial):
                calls = trial
                print("  %d calls still meet %s" % (counted(calls), kind), flush=True)
            else:
                i += chunk
        chunk //= 2
    return calls


def default_out():
    """The output directory when --out is not given: one per user in the temporary
    directory, so that users of one machine neither share nor overwrite their logs."""
    return os.path.join(tempfile.gettempdir(), "gl_fuzz-%d" % os.getuid())


def make_out(path, given):
    """Makes the output directory; returns why it cannot be used, or None. The default one
    sits in a directory that every user writes to, so it is used only as a directory of
    this user's that no one else can write to (not someone else's, nor a link placed
    there)."""
    try:
        if given:
            os.makedirs(path, exist_ok=True)
            return None
        os.mkdir(path, 0o700)
    except FileExistsError:
        pass
    except OSError as e:
        return "cannot make the output directory %s: %s" % (path, e.strerror)
    info = os.lstat(path)
    if not stat.S_ISDIR(info.st_mode) or info.st_uid != os.getuid() or info.st_mode & 0o022:
        return "%s is not a directory of yours that only you can write to: remove it, or give --out" % path
    return None


def build_game(asan):
    """Builds the game as ./test does (set-up and configuring first, when the build tree is not
    there yet); returns the binary's path. Exits with a message when a step fails."""
    tree = os.path.join(ROOT, "build-asan" if asan else "build")
    configured = os.path.exists(os.path.join(tree, "CMakeCache.txt"))
    steps = []
    if not configured or not os.path.exists(os.path.join(ROOT, "Corvine.ttf")):
        steps.append(["bash", os.path.join(ROOT, "tools", "setup.sh")])
    if not configured:
        steps.append(["cmake", "-S", ROOT, "-B", tree, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"] +
                     (["-DLUMEN_SANITIZE=address"] if asan else []))
    jobs = [] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") else ["-j", str(os.cpu_count() or 2)]
    steps.append(["cmake", "--build", tree, "--target", "lumen_drift"] + jobs)
    for step in steps:
        print("gl_fuzz: " + " ".join(step), flush=True)
        if subprocess.run(step).returncode != 0:
            sys.exit("gl_fuzz: this step failed: " + " ".join(step))
    return os.path.join(tree, "lumen_drift")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--binary", help="the game to run, as it is (default: build/lumen_drift, or "
                   "build-asan/lumen_drift with --asan, each built first)")
    p.add_argument("--asan", action="store_true", help="run build-asan/lumen_drift (AddressSanitizer)")
    p.add_argument("--heap-check", action="store_true", help="run under glibc's heap check")
    p.add_argument("--seeds", help="a seed or a range of seeds, as 5 or 1-40")
    p.add_argument("--minutes", type=float,
                   help="the whole run's time (fractions too): new seeds until then, unless --seeds; "
                        "runs still going then are stopped")
    p.add_argument("--first-seed", type=int, default=1, help="the first seed with --minutes")
    p.add_argument("--frames", type=int, default=200,
                   help="frames each run draws, with --calls calls in each (default 200: one seed of "
                        "build/lumen_drift then takes about 3 minutes on an idle 2-core machine, 4 with --asan, "
                        "7 on a busy one)")
    p.add_argument("--calls", type=int, default=2000, help="calls made in each frame's render")
    p.add_argument("--jobs", type=int, default=1)
    p.add_argument("--trace", action="store_true", help="write every call before it is made to LOG.trace, kept however the run ends")
    p.add_argument("--mesa", action="store_true", help="also make the calls known to crash inside Mesa")
    p.add_argument("--noarrays", action="store_true",
                   help="avoid the ways around the client-array record (see stage.lua)")
    p.add_argument("--timeout", type=float, default=900, help="seconds before a run counts as hung")
    p.add_argument("--keep-logs", action="store_true", help="keep the logs of clean runs too")
    p.add_argument("--out", help="the directory of the logs, traces and replays (default: gl_fuzz-UID "
                   "in the temporary directory, $TMPDIR or /tmp, yours alone)")
    p.add_argument("--replay", help="a run's log (seed-7.log, kept or not) or its trace (seed-7.log.trace), "
                   "from here or in the output directory: the traced calls to make alone")
    p.add_argument("--upto", type=int, help="with --replay: the last frame to replay")
    p.add_argument("--since", type=int, help="with --replay: the first frame to replay")
    p.add_argument("--minimize", action="store_true", help="with --replay: drop every call the crash does not need")
    args = p.parse_args()
    if not args.replay and not args.seeds and not args.minutes:
        p.error("give --seeds, --minutes or --replay")
    if args.minutes is not None and not args.minutes > 0:
        p.error("--minutes must be more than 0")
    out_given = args.out is not None
    args.out = os.path.abspath(args.out or default_out())
    if args.replay:
        args.replay, refusal = trace_to_replay(args.replay, args.out)
        if refusal:
            p.error(refusal)
    refusal = make_out(args.out, out_given)
    if refusal:
        p.error(refusal)
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable] + sys.argv)
    if args.binary:
        args.binary = os.path.abspath(args.binary)  # each game runs in a directory of its own
        if not os.access(args.binary, os.X_OK):
            p.error("no game to run at " + args.binary)
    else:
        args.binary = build_game(args.asan)
    if args.replay:
        return replay(args)
    return fuzz(args)


if __name__ == "__main__":
    sys.exit(main())
