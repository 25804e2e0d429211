"""Runs the real lumen_drift in a fresh working directory with fixture scripts.

Each Game gets its own temporary directory holding data/stage.lua, zemble/wrap.lua (the
repository's unless a test gives its own), the font and a `reporter` script that records
the arguments it was started with. Tests read the exit status, standard output and the
files the program wrote.
"""
import os
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import textwrap
import threading
import time
import unittest

ROOT = os.environ.get("LUMEN_ROOT", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BINARY = os.environ.get("LUMEN_BINARY", os.path.join(ROOT, "build", "lumen_drift"))
HELD_CLOCK = os.environ.get("LUMEN_HELD_CLOCK", os.path.join(ROOT, "build", "tests", "libheld_clock.so"))

# The game's clock held by the script (run the game with HELD_CLOCK_ENV): ADVANCE(us)
# moves it on by that many microseconds; nothing else does.
HELD_CLOCK_LUA = """
local ffi = require("ffi")
ffi.cdef[[ void held_clock_advance(long long microseconds); ]]
function ADVANCE(microseconds) ffi.C.held_clock_advance(microseconds) end
"""
HELD_CLOCK_ENV = {"LD_PRELOAD": HELD_CLOCK}

REPORTER = """#!/bin/sh
# Records the arguments the crash reporter was started with, one per line.
for a in "$@"; do printf '%s\\n' "$a"; done > "$(dirname "$0")/reporter_args.txt.tmp"
mv "$(dirname "$0")/reporter_args.txt.tmp" "$(dirname "$0")/reporter_args.txt"
"""

# A start script that quits after a few passes, for tests that only need a clean run.
QUIT_SOON = """
local passes = 0
function UI_Loop(dt) passes = passes + 1 if passes >= 3 then TriggerExit() end end
function gcstep() end
function render() end
function UI_Key() end
function fuckshit() return "" end
function de_fuckshit() end
"""


class Result:
    def __init__(self, status, stdout, workdir):
        self.status = status
        self.stdout = stdout
        self.workdir = workdir

    @property
    def lines(self):
        return self.stdout.split("\n")

    def dump_path(self):
        m = re.search(r"Wrote debug dump to (\S+)", self.stdout)
        return m.group(1) if m else None

    def reporter_args(self, wait=5.0):
        """The reporter's arguments, waiting a little since it is not waited for."""
        path = os.path.join(self.workdir, "reporter_args.txt")
        deadline = time.time() + wait
        while time.time() < deadline:
            if os.path.exists(path):
                with open(path) as f:
                    return f.read().split("\n")[:-1]
            time.sleep(0.05)
        return None


class Game:
    def __init__(self, stage=QUIT_SOON, wrap=None, files=None, settings=None, reporter=True):
        self.workdir = tempfile.mkdtemp(prefix="lumen-e2e-")
        os.makedirs(os.path.join(self.workdir, "data"))
        os.makedirs(os.path.join(self.workdir, "zemble"))
        if stage is not None:
            self.write("data/stage.lua", stage)
        if wrap is None:
            shutil.copy(os.path.join(ROOT, "zemble", "wrap.lua"), os.path.join(self.workdir, "zemble", "wrap.lua"))
        else:
            self.write("zemble/wrap.lua", wrap)
        if settings is not None:
            self.write("zemble/settings", settings)
        for name, text in (files or {}).items():
            self.write(name, text)
        font = os.path.join(ROOT, "Corvine.ttf")
        if os.path.exists(font):
            os.symlink(font, os.path.join(self.workdir, "Corvine.ttf"))
        if reporter:
            self.write("reporter", REPORTER)
            os.chmod(os.path.join(self.workdir, "reporter"), 0o755)
        self.process = None

    def path(self, name):
        return os.path.join(self.workdir, name)

    def write(self, name, text, mode="w"):
        full = self.path(name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, mode) as f:
            f.write(textwrap.dedent(text) if isinstance(text, str) else text)

    def env(self, extra=None):
        env = dict(os.environ)
        env.setdefault("ALSOFT_DRIVERS", "null")
        env.update(extra or {})
        return env

    def run(self, *args, timeout=30, env=None, wrapper=()):
        """Runs the program to its end (under `wrapper`, a command prefix) and returns its Result."""
        proc = subprocess.run(list(wrapper) + [BINARY] + list(args), cwd=self.workdir, env=self.env(env),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return Result(proc.returncode, proc.stdout.decode("utf-8", "replace"), self.workdir)

    def run_measured(self, *args, address_space=None, timeout=300):
        """Runs the program to its end, under an address-space limit of `address_space` bytes
        if given; returns its Result and the most memory it held at once (peak resident bytes)."""
        def limit():
            if address_space is not None:
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        proc = subprocess.Popen([BINARY] + list(args), cwd=self.workdir, env=self.env(), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, preexec_fn=limit)
        timer = threading.Timer(timeout, proc.kill)
        timer.start()
        try:
            out = proc.stdout.read()
            _, status, usage = os.wait4(proc.pid, 0)
        finally:
            timer.cancel()
            proc.stdout.close()
        proc.returncode = os.waitstatus_to_exitcode(status)
        return Result(proc.returncode, out.decode("utf-8", "replace"), self.workdir), usage.ru_maxrss * 1024

    def start(self, *args, env=None, own_group=False, stdout=subprocess.PIPE):
        """Starts the program in the background; finish() collects it. With `own_group` it
        leads a process group of its own, as a terminal's foreground job does. `stdout` is
        where its output and errors go (an open file, say): a pipe that finish() reads by
        default."""
        def prepare():
            # As from a terminal: a background job of a non-interactive shell (the test command
            # run with `&`) would otherwise hand its ignored SIGINT on to the game.
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            if own_group:
                os.setpgid(0, 0)
        self.process = subprocess.Popen([BINARY] + list(args), cwd=self.workdir, env=self.env(env),
                                        stdout=stdout, stderr=subprocess.STDOUT, preexec_fn=prepare)
        return self.process

    def window_id(self):
        """The X window of the started program, found by its process id. It waits as long as
        the program runs: a loaded machine may take many seconds to start it, and a program
        that never shows its window is ended by the test's own time limit."""
        while True:
            if self.process.poll() is not None:
                out = self.process.stdout.read().decode("utf-8", "replace")
                raise AssertionError("the game ended (%s) without its window:\n%s" % (self.process.returncode, out))
            out = subprocess.run(["xdotool", "search", "--pid", str(self.process.pid)],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
            if out:
                return out[-1].decode()
            time.sleep(0.1)

    def press(self, key, check=True):
        """Focuses the game's window and sends it a real key press and release. Unchecked,
        a game that has ended (it may quit on its own between two presses) gets none."""
        try:
            window = self.window_id()
        except AssertionError:
            if check or self.process.poll() is None:
                raise
            return
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", key], check=check)

    def finish(self, timeout=30):
        out, _ = self.process.communicate(timeout=timeout)
        return Result(self.process.returncode, out.decode("utf-8", "replace"), self.workdir)

    def cleanup(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.workdir, ignore_errors=True)


def feed_fifo(path, data, timeout=20):
    """Makes a FIFO at `path` and writes `data` into it from a thread once a reader has
    opened it (or gives up after `timeout` seconds)."""
    os.mkfifo(path)

    def write():
        deadline = time.time() + timeout
        while True:
            try:
                fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError:  # no reader yet
                if time.time() > deadline:
                    return
                time.sleep(0.02)
        os.set_blocking(fd, True)
        try:
            os.write(fd, data)
        except BrokenPipeError:  # the reader stopped reading
            pass
        finally:
            os.close(fd)

    threading.Thread(target=write, daemon=True).start()


# The most bytes a loader takes of one file (InputStream::kMaxBytes).
LOAD_BOUND = 2 << 30

# Prints a line "<label> VmPeak <kB> VmRSS <kB>": the script's process's most address space
# so far and the memory it holds now.
MEMORY_PROBE = """
local function memory(label)
  local f = io.open("/proc/self/status") local s = f:read("*a") f:close()
  print(label .. " VmPeak " .. s:match("VmPeak:%s*(%d+)") .. " VmRSS " .. s:match("VmRSS:%s*(%d+)"))
end
"""


def probed_memory(result, label):
    """The (VmPeak, VmRSS) in bytes that MEMORY_PROBE printed under `label`."""
    m = re.search(r"^%s VmPeak (\d+) VmRSS (\d+)$" % re.escape(label), result.stdout, re.M)
    assert m, result.stdout
    return int(m.group(1)) * 1024, int(m.group(2)) * 1024


class EndlessFiles:
    """Files that never end, made in a game's working directory: FIFOs fed by writer
    processes that never stop (ended by cleanup() if the game has not closed the FIFO),
    links to /dev/zero, which seeks like a file but tells no size, and sparse files of a
    terabyte, whose size is known before a byte is read."""

    def __init__(self, game):
        self.game = game
        self.writers = []

    def fifo(self, name, command):
        """A FIFO whose writer runs `command` (a list) with the FIFO's path appended."""
        path = self.game.path(name)
        os.mkfifo(path)
        self.writers.append(subprocess.Popen(command + [path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL))

    def zero_link(self, name):
        os.symlink("/dev/zero", self.game.path(name))

    def sparse(self, name, head=b""):
        with open(self.game.path(name), "wb") as f:
            f.write(head)
            f.truncate(1 << 40)

    def cleanup(self):
        for writer in self.writers:
            if writer.poll() is None:
                writer.kill()
            writer.wait()


class EndlessFileCase(unittest.TestCase):
    """Runs STAGE, whose MEMORY_PROBE line is labelled PROBE, in fresh games: first with no file,
    to learn what the game takes without one, then with endless files under an address-space
    limit that leaves room for the bound's buffer and the half-size one it grows from, and no
    more: a loader that reads on past the bound runs out of it."""
    STAGE = PROBE = None

    def new_game(self):
        game = Game(stage=self.STAGE)
        self.addCleanup(game.cleanup)
        return game

    def endless_files(self, game):
        files = EndlessFiles(game)
        self.addCleanup(files.cleanup)
        return files

    def calibrate(self):
        result, self.normal_peak = self.new_game().run_measured("--noreport")
        self.normal_address_space, self.normal_held = probed_memory(result, self.PROBE)
        return result

    def run_bounded(self, game):
        limit = self.normal_address_space + LOAD_BOUND * 3 // 2 + (512 << 20)
        return game.run_measured("--noreport", address_space=limit)

    def refused(self, result):
        """The files that the log says were longer than the bound, in the order of the log."""
        line = r"^Cannot read (\S+): it is longer than %d bytes, the most a file may have$" % LOAD_BOUND
        return [m.group(1) for m in re.finditer(line, result.stdout, re.M)]

    def assert_held_at_most_the_bound(self, peak):
        self.assertLess(peak, self.normal_peak + LOAD_BOUND + (128 << 20))


# An endless writer of zero bytes after an optional head given in printf's octal escapes.
def zeros_after(head=""):
    return ["sh", "-c", 'exec >"$1"; printf "%s"; exec cat /dev/zero' % head, "sh"]


def close_window(window_id):
    """Asks the window to close, as a desktop's close button does (WM_DELETE_WINDOW)."""
    import ctypes
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 16)]

    display = x11.XOpenDisplay(None)
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = int(window_id)
    event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, int(window_id), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


class PrivateDisplay:
    """A virtual X server of a test's own, so key presses reach only its window. It does
    not repeat held keys (-r): a key reaches the game as often as the test sent it, also
    when a loaded machine holds the test up for longer than the repeat delay between a
    key's press and its release. Nor does it reset when its last client leaves (-noreset):
    a reset refuses the connections that come meanwhile, and the game would find no
    display when it starts just as a short client such as xdotool leaves."""

    def __enter__(self):
        r, w = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                        "-r", "-noreset"],
                                       pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        self.saved = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = ":" + number
        return os.environ["DISPLAY"]

    def __exit__(self, *exc):
        if self.saved is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.saved
        self.server.terminate()
        self.server.wait()
