#!/usr/bin/env python3
"""Runs the game for a long mixed session and prints its memory, descriptors and threads.

  tools/soak/run.py --minutes 60                 an hour at the rates a game would use
  tools/soak/run.py --minutes 12 --speed 10      the same work ten times as fast
  tools/soak/run.py --minutes 12 --speed 10 --env MALLOC_ARENA_MAX=2
  tools/soak/run.py --minutes 12 --speed 10 --trim   malloc_trim(0) every 5 s of game time
  tools/soak/run.py --minutes 5 --wrapper "heaptrack -o /tmp/soak"

The game (stage.lua beside this file) adds a text each second, loads a texture every 5 s,
plays a sound every 2 s and starts or stops a looping one, and takes a screenshot each
minute; this runner sends a random key press or mouse move every 0.1 to 0.6 s and F12 every
10 s (all rates times --speed). Every --interval seconds it prints the game process's
resident memory (split into the main heap, glibc's arenas of other threads, other anonymous
memory and files), open descriptors and threads, and the game's own counts and mean frame
time. At the end it asks the game to quit (SIGTERM) and prints the threads by name.
Sound goes to OpenAL Soft's null device unless ALSOFT_DRIVERS is set. Without a display
it starts itself under xvfb-run.
"""
import argparse
import collections
import os
import random
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
KEYS = ["Left", "Right", "Up", "Down", "a", "d", "w", "s", "space", "x", "1", "Return"]


def png(width, height, pixel):
    """An 8-bit RGBA PNG whose pixel (x, y) is pixel(x, y), a 4-tuple."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def write_tone(path, seconds, hz):
    rate = 22050
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * ((i * hz * 2 // rate) % 2 * 2 - 1)))
                               for i in range(int(rate * seconds))))


def make_workdir():
    """The game's working directory: the soak stage, the engine's wrap.lua, the font, a
    16 x 16 texture and two sounds."""
    workdir = tempfile.mkdtemp(prefix="lumen-soak-")
    os.makedirs(os.path.join(workdir, "data"))
    os.makedirs(os.path.join(workdir, "zemble"))
    shutil.copy(os.path.join(HERE, "stage.lua"), os.path.join(workdir, "data", "stage.lua"))
    shutil.copy(os.path.join(ROOT, "zemble", "wrap.lua"), os.path.join(workdir, "zemble", "wrap.lua"))
    os.symlink(os.path.join(ROOT, "Corvine.ttf"), os.path.join(workdir, "Corvine.ttf"))
    with open(os.path.join(workdir, "data", "soak_texture.png"), "wb") as f:
        f.write(png(16, 16, lambda x, y: (x * 16, y * 16, 128, 255)))
    write_tone(os.path.join(workdir, "data", "soak_beep.wav"), 0.2, 660)
    write_tone(os.path.join(workdir, "data", "soak_loop.wav"), 1.0, 220)
    return workdir


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return found


def game_pid(top, binary):
    """The game's process: the one started, or under a --wrapper one of its descendants."""
    todo = [top]
    while todo:
        pid = todo.pop(0)
        try:
            if os.path.realpath(os.readlink("/proc/%d/exe" % pid)) == os.path.realpath(binary):
                return pid
        except OSError:
            pass
        todo += children(pid)
    return None


def sample(pid):
    """Resident MB, open descriptors and threads of pid, or None once it is gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            status = dict(line.split(":", 1) for line in f if ":" in line)
        fds = len(os.listdir("/proc/%d/fd" % pid))
    except OSError:
        return None
    if "VmRSS" not in status:  # ended, not yet waited for
        return None
    return int(status["VmRSS"].split()[0]) / 1024.0, fds, int(status["Threads"])


ARENA = 64 << 20  # glibc's heaps for threads' arenas: 64 MiB reserved, aligned to their size


def resident_parts(pid):
    """Resident MB of the main heap, of glibc's threads' arenas, of other anonymous memory
    (large allocations, the driver's own mappings) and of files; None once pid is gone."""
    maps = []
    try:
        with open("/proc/%d/smaps" % pid) as f:
            for line in f:
                fields = line.split()
                if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                    start, end = (int(a, 16) for a in fields[0].split("-"))
                    maps.append([start, end, fields[1], fields[5] if len(fields) > 5 else "", 0])
                elif fields[0] == "Rss:":
                    maps[-1][4] = int(fields[1])
    except OSError:
        return None
    parts = {"heap": 0, "arenas": 0, "anon": 0, "files": 0}
    for i, (start, end, perms, path, rss) in enumerate(maps):
        if path == "[heap]":
            parts["heap"] += rss
        elif path:
            parts["files"] += rss
        elif start % ARENA == 0 and (end - start == ARENA or (
                i + 1 < len(maps) and maps[i + 1][0] == end and maps[i + 1][2] == "---p"
                and maps[i + 1][1] - start == ARENA)):
            parts["arenas"] += rss
        else:
            parts["anon"] += rss
    return {k: v / 1024.0 for k, v in parts.items()}


def thread_names(pid):
    names = collections.Counter()
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                names[re.sub(r"\d+$", "N", f.read().strip())] += 1
        except OSError:
            pass
    return ", ".join("%s x%d" % (name, n) if n > 1 else name for name, n in sorted(names.items()))


class GameOutput(threading.Thread):
    """Drains the game's output (it must never block on a full pipe), keeps the last
    "soak" line and the last lines in case the game ends early."""

    def __init__(self, stream):
        super().__init__(daemon=True)
        self.stream, self.last_soak, self.tail = stream, None, collections.deque(maxlen=40)

    def run(self):
        for raw in self.stream:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.tail.append(line)
            if line.startswith("soak ms="):
                self.last_soak = dict(kv.split("=") for kv in line.split()[1:])


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def find_window(pid, process, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline and process.poll() is None:
        out = subprocess.run(["xdotool", "search", "--pid", str(pid)], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL).stdout.split()
        if out:
            return out[-1].decode()
        time.sleep(0.2)
    return None


def drive(window, speed, until, stop):
    """Random key presses and mouse moves, and F12 every 10 s, until `until` or `stop`."""
    next_reload = time.time() + 10 / speed
    while time.time() < until and not stop.is_set():
        if time.time() >= next_reload:
            xdotool("key", "--window", window, "F12")
            next_reload += 10 / speed
        elif random.random() < 0.5:
            xdotool("key", "--window", window, random.choice(KEYS))
        else:
            xdotool("mousemove", "--window", window, random.randint(0, 1023), random.randint(0, 767))
        stop.wait(random.uniform(0.1, 0.6) / speed)


HEADER = ("minutes", "RSS MB", "heap", "arenas", "anon", "files", "fds", "threads", "texts", "textures", "sounds",
          "shots", "keys", "reloads", "frame ms")
ROW = "%7s %7s %6s %6s %6s %6s %4s %7s  %6s %8s %6s %5s %5s %7s %8s"


def print_row(minutes, pid, game):
    """One row: the process's memory, descriptors and threads, and the game's counts."""
    measured, parts = sample(pid), resident_parts(pid)
    if measured is None or parts is None:
        return False
    rss, fds, threads = measured
    g = game or {}
    print(ROW % (("%.1f" % minutes, "%.1f" % rss) + tuple("%.1f" % parts[k] for k in ("heap", "arenas", "anon", "files"))
                 + (fds, threads) + tuple(g.get(k, "-") for k in ("texts", "textures", "sounds", "shots", "keys",
                                                                  "reloads", "frame_ms"))), flush=True)
    return True


def soak(args):
    workdir = make_workdir()
    env = dict(os.environ)
    env.setdefault("ALSOFT_DRIVERS", "null")
    for setting in args.env:
        name, _, value = setting.partition("=")
        env[name] = value
    command = shlex.split(args.wrapper) + [args.binary, "--noreport", str(args.speed)] + (["trim"] if args.trim else [])
    print("soak of %s for %g min, rates x%g, in %s" % (" ".join(command), args.minutes, args.speed, workdir), flush=True)
    process = subprocess.Popen(command, cwd=workdir, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = GameOutput(process.stdout)
    output.start()
    pid, window, deadline = None, None, time.time() + 60
    while pid is None and time.time() < deadline and process.poll() is None:
        pid = game_pid(process.pid, args.binary)
        time.sleep(0.1)
    if pid is not None:
        window = find_window(pid, process)
    if window is None:
        process.kill()
        process.wait()
        output.join(5)
        print("the game did not open its window:\n" + "\n".join(output.tail))
        return 1
    print("threads at start: %s" % thread_names(pid))
    print(ROW % HEADER, flush=True)
    started = time.time()
    until = started + args.minutes * 60
    stop = threading.Event()
    driver = threading.Thread(target=drive, args=(window, args.speed, until, stop), daemon=True)
    driver.start()
    next_row = started
    last_names = None
    while time.time() < until and process.poll() is None:
        if time.time() >= next_row:
            last_names = thread_names(pid)
            if not print_row((time.time() - started) / 60, pid, output.last_soak):
                break
            next_row += args.interval
        time.sleep(min(1.0, max(0.0, next_row - time.time())))
    stop.set()
    driver.join()
    if print_row((time.time() - started) / 60, pid, output.last_soak):
        last_names = thread_names(pid)
    print("threads at the end: %s" % last_names)
    if process.poll() is None:
        os.kill(pid, signal.SIGTERM)
    try:
        status = process.wait(timeout=120)
    except subprocess.TimeoutExpired:
        process.kill()
        status = process.wait()
    output.join(5)
    print("the game ended with status %d" % status)
    if status != 0:
        print("\n".join(output.tail))
    if args.keep:
        print("working directory kept: %s" % workdir)
    else:
        shutil.rmtree(workdir, ignore_errors=True)
    return 0 if status == 0 else 1


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--minutes", type=float, default=60, help="how long the game runs (default 60)")
    p.add_argument("--speed", type=float, default=1, help="every rate of the session times this (default 1)")
    p.add_argument("--interval", type=float, default=60, help="seconds between two printed rows (default 60)")
    p.add_argument("--binary", default=os.path.join(ROOT, "build", "lumen_drift"))
    p.add_argument("--wrapper", default="", help="a command the game runs under, e.g. \"heaptrack -o /tmp/soak\"")
    p.add_argument("--env", action="append", default=[], help="NAME=VALUE for the game's environment")
    p.add_argument("--trim", action="store_true", help="the game calls malloc_trim(0) every 5 s of its time")
    p.add_argument("--keep", action="store_true", help="keep the game's working directory")
    args = p.parse_args()
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable] + sys.argv)
    return soak(args)


if __name__ == "__main__":
    sys.exit(main())
