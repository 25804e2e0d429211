"""The failure path end to end: each way in, the lines it logs in order, the crash dump,
the reporter's arguments, the report and addr2line flags, exit status 255."""
import os
import pty
import re
import select
import shutil
import signal
import socket
import subprocess
import threading
import time
import unittest

from harness import BINARY, QUIT_SOON, Game, Result

# Seconds within which the failure path's watchdog ends it, whatever it waits for.
WATCHDOG_SECONDS = 10

HANDLERS = "function gcstep() end function render() end function UI_Key() end\n"

SCRIPT_ERROR = HANDLERS + """
function fuckshit() return "" end
function UI_Loop() error("boom in the loop") end
"""

NULL_WRITE = HANDLERS + """
function fuckshit() return "" end
function UI_Loop() require("ffi").cast("int*", 0)[0] = 1 end
"""

HOME_LESS = HANDLERS + """
for _, name in ipairs({"GetDesktopDirectory", "GetConfigDirectory", "MakeConfigDirectory"}) do
  local ok, err = pcall(_G[name])
  print(name .. " " .. tostring(ok) .. " " .. tostring(err))
end
function fuckshit() return "" end
function UI_Loop() TriggerExit() end
"""

LONG_LOG = HANDLERS + """
for i = 1, 12000 do print("line " .. i) end
function fuckshit() return "" end
function UI_Loop() error("after many lines", 0) end
"""

# Fails after a first full buffer of output went out and its reader had time to go away.
ERROR_AFTER_A_FULL_BUFFER = HANDLERS + """
function fuckshit() return "" end
function UI_Loop() print(string.rep("x", 5000)) os.execute("sleep 0.5") error("boom in the loop") end
"""

# Errors longer than standard output's buffer: logging them writes to the pipe at once,
# before the failed check runs (the loop's own log of the error) or inside it (the check's
# message).
LONG_LOOP_ERROR = HANDLERS + """
function fuckshit() return "" end
function UI_Loop() error(string.rep("x", 20000)) end
"""
LONG_START_SCRIPT_ERROR = 'error(string.rep("y", 20000))'

# Records its arguments and then its own ignored-signal mask (hexadecimal) as the last line.
MASK_REPORTER = """#!/bin/sh
{ for a in "$@"; do printf '%s\\n' "$a"; done; sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status; } \\
  > "$(dirname "$0")/reporter_args.txt.tmp"
mv "$(dirname "$0")/reporter_args.txt.tmp" "$(dirname "$0")/reporter_args.txt"
"""

# Logs `lines` lines of 57 bytes (the first number), then fails with an error of that
# many bytes (the second).
LOG_THEN_LONG_ERROR = HANDLERS + """
for i = 1, %d do print(string.format("line %%05d ", i) .. string.rep("-", 45)) end
function fuckshit() return "" end
function UI_Loop() error(string.rep("z", %d), 0) end
"""

# While the failure is handled, the state call starts programs and reports what they saw.
PROGRAMS_STARTED_BY_THE_STATE_CALL = HANDLERS + """
function fuckshit()
  local mask = io.popen("sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status"):read("*l")
  local pipeline = io.popen("sh -c 'while :; do echo x; done' | head -n 1")
  local first = pipeline:read("*l")
  pipeline:close()
  print("child ignores " .. mask)
  print("pipeline gave " .. tostring(first))
  return ""
end
function UI_Loop() error("boom in the loop") end
"""

# A script that writes "marker" and then waits a second, in the failure's state call or in
# the loop just before it fails.
MARKED_WAIT = 'io.open("marker", "w"):close() io.popen("sleep 1"):read("*a")'
WAIT_IN_THE_STATE_CALL = HANDLERS + """
function fuckshit() %s return "" end
function UI_Loop() error("boom in the loop") end
""" % MARKED_WAIT
WAIT_BEFORE_THE_FAILURE = HANDLERS + """
function fuckshit() return "" end
function UI_Loop() %s error("boom in the loop") end
""" % MARKED_WAIT

# A pattern match that backtracks for ever: a C function that never returns.
ENDLESS_FIND = 'string.find(string.rep("a", 3000), ".-.-.-.-b")'
# A wait in C that starts again after every signal, as lua-socket's select does: glibc's
# sigwait for a signal that never comes.
ENDLESS_SIGWAIT = """ffi.cdef("int sigemptyset(void*); int sigaddset(void*, int); int sigwait(void const*, int*);")
  local set, got = ffi.new("char[128]"), ffi.new("int[1]")
  ffi.C.sigemptyset(set) ffi.C.sigaddset(set, 28) ffi.C.sigwait(set, got)"""

# The failure's state call never returns: a loop with no calls (compiled by the JIT in the
# frames before the failure), a wait for a command, a read of a command that never ends,
# and calls that never come back to the interpreter (no hook runs in a C function or in a
# finalizer), one of them after resetting alarm(). UI_Loop writes "marker" just before it
# fails; the signal is sent a second after that. The last column says whether the path
# goes on in order (the hook runs, or the wait ends once its command is killed) or is cut
# short, its end finished by the watchdog.
STALLING_STATE_CALLS = (
    ("a loop", "spin(math.huge)", signal.SIGTERM, True),
    ("os.execute", 'os.execute("sleep 60; sleep 60")', signal.SIGTERM, True),
    ("an io.popen read", 'io.popen("while :; do sleep 1; done"):read("*a")', signal.SIGTERM, True),
    ("a long C call", ENDLESS_FIND, signal.SIGTERM, False),
    ("a C wait restarted after EINTR", ENDLESS_SIGWAIT, signal.SIGUSR1, False),
    ("a finalizer loop", "local p = newproxy(true) getmetatable(p).__gc = function() spin(math.huge) end "
                         "p = nil collectgarbage()", signal.SIGTERM, False),
    ("an ffi.gc finalizer loop", 'ffi.gc(ffi.new("char[1]"), function() spin(math.huge) end) collectgarbage()',
     signal.SIGTERM, False),
    ("alarm(0), then a long C call", 'ffi.cdef("unsigned alarm(unsigned);") ffi.C.alarm(0) ' + ENDLESS_FIND,
     signal.SIGTERM, False),
    ("alarm(1), then a long C call", 'ffi.cdef("unsigned alarm(unsigned);") ffi.C.alarm(1) ' + ENDLESS_FIND,
     signal.SIGTERM, False),
    ("os.execute, then SIGHUP", 'os.execute("sleep 60; sleep 60")', signal.SIGHUP, True),
    ("os.execute, then SIGQUIT", 'os.execute("sleep 60; sleep 60")', signal.SIGQUIT, True),
)
NOT_IN_TIME = "the scripts did not give their state string in time (within 3 s)"
CUT_SHORT = "Failure path cut short: "
STALLED_STATE_CALL = HANDLERS + """
local ffi = require("ffi")
local function spin(n) local i = 0 while i < n do i = i + 1 end return i end
local passes = 0
function fuckshit() %s return "" end
function UI_Loop()
  spin(100000)
  passes = passes + 1
  if passes == 20 then io.open("marker", "w"):close() error("boom in the loop") end
end
"""

# The state call resets alarm() and leaves standard output's lock held for good (taken by a
# thread that then ended), so the path stalls at its next line and only its watchdog can
# end it. What stdio holds by then: "Crash" and the error.
STDOUT_LOCKED_BY_THE_STATE_CALL = HANDLERS + """
local ffi = require("ffi")
ffi.cdef[[
typedef struct FILE FILE;
extern FILE* stdout;
unsigned alarm(unsigned);
int pthread_create(unsigned long*, void*, void (*)(FILE*), FILE*);
int pthread_join(unsigned long, void**);
void flockfile(FILE*);
]]
function fuckshit()
  ffi.C.alarm(0)
  local thread = ffi.new("unsigned long[1]")
  assert(ffi.C.pthread_create(thread, nil, ffi.C.flockfile, ffi.C.stdout) == 0)
  ffi.C.pthread_join(thread[0], nil)
  return ""
end
function UI_Loop() error("boom in the loop") end
"""

# An address-to-line tool that stalls; it notes its process id, which is also its process
# group's (the game starts each tool in a group of its own).
STALLING_ADDR2LINE = """#!/bin/sh
echo $$ > "$(dirname "$0")/../addr2line.pid"
sleep 30
"""


# The state call calls os.exit while a failure is handled, or at the orderly shut-down.
EXIT_IN_THE_STATE_CALL = HANDLERS + """
function fuckshit() os.exit(3) end
function UI_Loop() %s end
"""

# The state call starts a command that would run for a minute (which writes "marker"
# once it runs), then the path goes on: the call fails, faults, or waits for the command
# until a SIGSEGV comes. A command that the call detached itself notes its process id.
COMMAND_IN_THE_STATE_CALL = HANDLERS + """
local ffi = require("ffi")
function fuckshit() %s end
function UI_Loop() error("boom in the loop") end
"""
COMMANDS_LEFT_BEHIND = (
    ("an error after io.popen", 'io.popen("touch marker; sleep 60") error("after the command")', False, False),
    ("a fault after io.popen", 'io.popen("touch marker; sleep 60") ffi.cast("int*", 0)[0] = 1', False, False),
    ("SIGSEGV during os.execute", 'os.execute("touch marker; sleep 60")', True, False),
    ("a detached command", ('os.execute("setsid -f sh -c \'echo $$ > detached.pid; exec sleep 60\'")'
                            ' io.open("marker", "w"):close() error("after the command")'), False, True),
)

# Opens a socket and a pipe as lua-socket does, without close-on-exec, then fails.
DESCRIPTORS_LEFT_OPEN = HANDLERS + """
local ffi = require("ffi")
ffi.cdef("int socket(int, int, int); int pipe(int*);")
local ends = ffi.new("int[2]")
print("socket " .. ffi.C.socket(2, 1, 0) .. ", pipe " .. ffi.C.pipe(ends))
function fuckshit() return "" end
function UI_Loop() error("boom in the loop") end
"""

# Records every descriptor it was started with and where it leads, then its arguments.
DESCRIPTOR_REPORTER = """#!/usr/bin/python3
import os, sys
here = os.path.dirname(sys.argv[0])
held = []
for fd in sorted(os.listdir("/proc/self/fd"), key=int):
    try:
        held.append("%s %s\\n" % (fd, os.readlink("/proc/self/fd/" + fd)))
    except OSError:  # the listing's own descriptor, closed by now
        pass
with open(os.path.join(here, "reporter_fds.txt"), "w") as out:
    out.write("".join(held))
with open(os.path.join(here, "reporter_args.txt.tmp"), "w") as out:
    out.write("".join(arg + "\\n" for arg in sys.argv[1:]))
os.rename(os.path.join(here, "reporter_args.txt.tmp"), os.path.join(here, "reporter_args.txt"))
"""

def stalled_reader(kind):
    """A descriptor for the game's standard output whose reader never reads, and the
    descriptors to close afterwards."""
    if kind == "pipe":
        reader, writer = os.pipe()
        return writer, [reader, writer]
    if kind == "terminal":
        master, slave = pty.openpty()
        return slave, [master, slave]
    ours, theirs = socket.socketpair()
    theirs.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)  # the smallest buffer, full soon
    return theirs.fileno(), [ours.detach(), theirs.detach()]


def read_until(fd, text, stop):
    """Reads `fd` until `text` has come, then reads no more; gives up once `stop` is set."""
    seen = b""
    while text not in seen and not stop.is_set():
        if select.select([fd], [], [], 0.1)[0]:
            seen = seen[-len(text):] + os.read(fd, 65536)


def process_group_exists(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


TRACE_LINE = re.compile(r"  [0-9a-f]{8,16}$")


def read(path):
    with open(path) as f:
        return f.read()


class FailurePathCase(unittest.TestCase):
    """Runs of the game that fail, and what their output says."""

    def setUp(self):
        self.game = None
        self.dumps = []

    def tearDown(self):
        if self.game:
            self.game.cleanup()
        for path in self.dumps:
            if os.path.exists(path):
                os.unlink(path)

    def run_game(self, stage, *args, **game_args):
        self.game = Game(stage=stage, **game_args)
        result = self.game.run(*args)
        if result.dump_path():
            self.dumps.append(result.dump_path())
        self.assertEqual(255, result.status, result.stdout)
        return result

    def start_alone(self, game, *args, stdout=None, env=None, wrapper=()):
        """Starts the game (under `wrapper`, a command prefix) in a process group of its own,
        with SIGINT at its default action. Its output goes to the descriptor `stdout`, or
        else to a file that `finish_alone` reads: a pipe would also wait for every program
        that inherited it."""
        output = stdout if stdout is not None else open(game.path("out.txt"), "wb")
        try:
            return subprocess.Popen(list(wrapper) + [BINARY] + list(args), cwd=game.workdir, env=game.env(env), stdout=output,
                                    stderr=subprocess.STDOUT if stdout is None else subprocess.DEVNULL,
                                    start_new_session=True,
                                    preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        finally:
            if stdout is None:
                output.close()

    def finish_alone(self, proc, game, timeout=60):
        """Waits for the game; one that does not end in time is killed with everything it
        started in its group, and fails the test."""
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            self.fail("the game did not end within %d s" % timeout)
        out = game.path("out.txt")
        text = open(out, encoding="utf-8", errors="replace").read() if os.path.exists(out) else ""
        result = Result(proc.returncode, text, game.workdir)
        if result.dump_path():
            self.dumps.append(result.dump_path())
        return result

    def failure_lines(self, result, first):
        """The lines from the failure's first line up to the end of the parent's output."""
        lines = result.lines
        start = next(i for i, line in enumerate(lines) if line.startswith(first))
        return lines[start:]

    def assert_numeric_trace(self, lines):
        self.assertEqual("Stacktracing (inlined)", lines[0])
        addresses = [line for line in lines[1:] if TRACE_LINE.match(line)]
        self.assertTrue(1 <= len(addresses) <= 19, lines)
        self.assertEqual(addresses, lines[1:1 + len(addresses)])
        self.assertEqual("", lines[1 + len(addresses)])
        return lines[2 + len(addresses):]



class FailurePath(FailurePathCase):
    def test_failing_script_call_writes_the_dump_and_starts_the_reporter(self):
        result = self.run_game(SCRIPT_ERROR)
        out = result.stdout
        self.assertLess(out.index("Crash\n"), out.index("boom in the loop"))
        lines = self.failure_lines(result, "Error at ")
        line_no = re.match(r"Error at zemble/core\.cpp:(\d+) - 0$", lines[0]).group(1)
        self.assertEqual(["", "End of stack"], lines[1:3])
        rest = self.assert_numeric_trace(lines[3:])
        dump = result.dump_path()
        self.assertEqual(["Wrote debug dump to " + dump, "trying to execv", ""], rest)
        self.assertRegex(dump, r"^/tmp/k-vox-\w{6}$")

        # The dump is the record: everything logged up to the failure's last line.
        recorded = out[out.index("path: "):out.index("Wrote debug dump")]
        self.assertEqual(recorded, read(dump))
        self.assertEqual(["lumen_drift", dump, "lumen_drift-1.0", "zemble/core.cpp", line_no,
                          str(os.path.getsize(BINARY))], result.reporter_args())

    def test_a_closed_standard_output_does_not_stop_the_path_before_the_reporter(self):
        # `| true` has gone before anything is written; `| head -c 20` reads the first
        # buffer and goes while the script waits.
        cases = (("true", SCRIPT_ERROR, "zemble/core.cpp"),
                 ("head -c 20 >/dev/null", ERROR_AFTER_A_FULL_BUFFER, "zemble/core.cpp"),
                 ("true", LONG_LOOP_ERROR, "zemble/core.cpp"),
                 ("true", LONG_START_SCRIPT_ERROR, "zemble/core_lua.cpp"))
        for reader, stage, checked_in in cases:
            with self.subTest(reader=reader, stage=stage[-60:]):
                game = Game(stage=stage)
                self.addCleanup(game.cleanup)
                game.write("reporter", MASK_REPORTER)
                command = '"$0" 2>/dev/null | %s; echo "${PIPESTATUS[0]}"' % reader
                proc = subprocess.run(["bash", "-c", command, BINARY], cwd=game.workdir, env=game.env(),
                                      stdout=subprocess.PIPE, timeout=30)
                self.assertEqual("255", proc.stdout.decode().strip())
                args = Result(255, "", game.workdir).reporter_args()
                self.assertIsNotNone(args, "the reporter was not started")
                self.dumps.append(args[1])
                self.assertEqual(["lumen_drift", "lumen_drift-1.0", checked_in], [args[0], args[2], args[3]])
                self.assertEqual(7, len(args), args)
                # The reporter runs with SIGPIPE at its default action, as any program expects.
                self.assertFalse(int(args[6], 16) & (1 << (signal.SIGPIPE - 1)), args[6])

    def test_a_reader_that_stops_reading_does_not_stop_the_path_before_the_reporter(self):
        # Each reader stops for good: at once, with its buffer nearly full when the failure
        # begins (a pipe holds 64 KiB, the terminal and the socket far less), or once
        # "Crash" has come. The long error then fills it. Last, a terminal that cannot be
        # reopened, /proc being hidden in a mount namespace of the game's own: whether a
        # write blocks there depends on how full the terminal is at that moment, so the
        # game runs several times.
        hide_proc = ["unshare", "-m", "sh", "-c", 'mount -t tmpfs none /proc && exec "$0"']
        cases = (("pipe", 1000, 20000, None, (), 1),
                 ("terminal", 80, 20000, None, (), 1),
                 ("socket", 80, 20000, None, (), 1),
                 ("terminal", 9900, 100000, b"Crash", hide_proc, 5))
        for kind, lines, error_size, read_up_to, wrapper, runs in cases:
            for run in range(runs):
                with self.subTest(reader=kind, read_up_to=read_up_to, hidden_proc=bool(wrapper), run=run):
                    if wrapper and not (os.geteuid() == 0 and shutil.which("unshare")):
                        self.skipTest("needs root and unshare to hide /proc")
                    game = Game(stage=LOG_THEN_LONG_ERROR % (lines, error_size))
                    self.addCleanup(game.cleanup)
                    stdout, to_close = stalled_reader(kind)
                    stop = threading.Event()
                    reader = threading.Thread(target=read_until, args=(to_close[0], read_up_to, stop))
                    if read_up_to:
                        reader.start()
                    try:
                        proc = self.start_alone(game, stdout=stdout, wrapper=wrapper)
                        # The watchdog's period and then some: a write that blocks stays blocked.
                        result = self.finish_alone(proc, game, timeout=2 * WATCHDOG_SECONDS)
                    finally:
                        stop.set()
                        if reader.is_alive():
                            reader.join()
                        for fd in to_close:
                            os.close(fd)
                    self.assertEqual(255, result.status)
                    args = result.reporter_args()
                    self.assertIsNotNone(args, "the reporter was not started")
                    self.dumps.append(args[1])
                    self.assertEqual(["lumen_drift", "lumen_drift-1.0", "zemble/core.cpp"],
                                     [args[0], args[2], args[3]])
                    # The dump holds every line, whatever standard output could take.
                    dump = read(args[1]).split("\n")
                    logged = [line for line in dump if line.startswith("line ")]
                    self.assertEqual(["line %05d %s" % (i, "-" * 45) for i in range(1, lines + 1)], logged)
                    self.assertIn("z" * error_size, dump)
                    self.assertIn("End of stack", dump)
                    self.assertEqual("Stacktracing (inlined)", dump[dump.index("End of stack") + 1])

    def test_programs_started_while_the_failure_is_handled_get_the_default_signal_actions(self):
        game = Game(stage=PROGRAMS_STARTED_BY_THE_STATE_CALL)
        self.addCleanup(game.cleanup)
        result = self.finish_alone(self.start_alone(game), game)
        self.assertEqual(255, result.status, result.stdout)
        self.assertIn("pipeline gave x\n", result.stdout)
        mask = int(re.search(r"^child ignores ([0-9a-f]+)$", result.stdout, re.M).group(1), 16)
        for number in (signal.SIGPIPE, signal.SIGINT, signal.SIGTERM):
            self.assertFalse(mask & (1 << (number - 1)), "%s ignored in %x" % (number.name, mask))
        self.assertEqual(6, len(result.reporter_args()))

    def test_a_quit_signal_around_the_failure_leaves_the_path_to_its_own_watchdog(self):
        # SIGTERM while the state call of the failure waits, or while the loop waits just
        # before it fails; then addr2line stalls for longer than the quit's countdown.
        for when, stage in (("in the state call", WAIT_IN_THE_STATE_CALL),
                            ("before the failure", WAIT_BEFORE_THE_FAILURE)):
            with self.subTest(signal_arrives=when):
                game = Game(stage=stage)
                self.addCleanup(game.cleanup)
                game.write("tools/addr2line", STALLING_ADDR2LINE)
                os.chmod(game.path("tools/addr2line"), 0o755)
                proc = self.start_alone(game, "--addr2line",
                                        env={"PATH": game.path("tools") + ":" + os.environ["PATH"]})
                deadline = time.time() + 30
                while not os.path.exists(game.path("marker")) and time.time() < deadline and proc.poll() is None:
                    time.sleep(0.02)
                proc.send_signal(signal.SIGTERM)
                result = self.finish_alone(proc, game)
                pid_file = game.path("addr2line.pid")
                tool = int(read(pid_file)) if os.path.exists(pid_file) else None
                if tool:
                    self.addCleanup(lambda: process_group_exists(tool) and os.killpg(tool, signal.SIGKILL))
                self.assertEqual(255, result.status, result.stdout)
                self.assertIn("Couldn't call addr2line\n", result.stdout)
                self.assertEqual(6, len(result.reporter_args()))
                # The tool the path gave up on is not left running.
                self.assertIsNotNone(tool)
                deadline = time.time() + 10
                while process_group_exists(tool) and time.time() < deadline:
                    time.sleep(0.05)
                self.assertFalse(process_group_exists(tool), "the stalled addr2line is still running")

    def test_a_state_call_that_never_returns_is_given_up_within_the_watchdog_period(self):
        # A signal that would end the process by default (a quit signal, a terminal's
        # hang-up, Ctrl-\) changes nothing during the stall: the path still ends in order.
        # Standard output is a file, whose lines stdio holds back until the exit.
        for stall, body, number, in_order in STALLING_STATE_CALLS:
            with self.subTest(stall=stall, signal=number.name):
                game = Game(stage=STALLED_STATE_CALL % body)
                self.addCleanup(game.cleanup)
                proc = self.start_alone(game)
                self.addCleanup(lambda: process_group_exists(proc.pid) and os.killpg(proc.pid, signal.SIGKILL))
                deadline = time.time() + 30
                while not os.path.exists(game.path("marker")) and time.time() < deadline and proc.poll() is None:
                    time.sleep(0.02)
                failed_at = time.time()
                time.sleep(1)
                proc.send_signal(number)
                result = self.finish_alone(proc, game, timeout=20)
                self.assertEqual(255, result.status, result.stdout)
                self.assertIn("Crash\n", result.stdout)
                if in_order:
                    self.assertIn(NOT_IN_TIME + "\n", result.stdout)
                    self.assertNotIn(CUT_SHORT, result.stdout)
                else:
                    self.assertIn("\n" + CUT_SHORT + NOT_IN_TIME, result.stdout)
                self.assertIsNotNone(result.dump_path(), result.stdout)
                if not in_order:
                    dump = read(result.dump_path())
                    self.assertRegex(dump, r"\nCrash\ndata/stage\.lua:\d+: boom in the loop\n")
                    self.assertTrue(dump.split("\n")[-2].startswith(CUT_SHORT + NOT_IN_TIME), dump[-300:])
                self.assertEqual(6, len(result.reporter_args()))
                self.assertLess(time.time() - failed_at, 10, "the reporter started after the watchdog's period")
                # Nothing the state call started is left: the game's group empties once
                # the reporter is done.
                deadline = time.time() + 5
                while process_group_exists(proc.pid) and time.time() < deadline:
                    time.sleep(0.05)
                self.assertFalse(process_group_exists(proc.pid), "a command of the state call is still running")

    def test_the_watchdog_outlasts_alarm_and_keeps_what_stdio_held_for_a_file(self):
        game = Game(stage=STDOUT_LOCKED_BY_THE_STATE_CALL)
        self.addCleanup(game.cleanup)
        result = self.finish_alone(self.start_alone(game), game, timeout=60)
        self.assertEqual(255, result.status, result.stdout)
        self.assertIn("Crash\n", result.stdout)
        self.assertIn("boom in the loop", result.stdout)
        self.assertNotIn("Error at ", result.stdout)  # the path never got further

    @unittest.skipUnless(shutil.which("prlimit"), "needs prlimit")
    def test_without_a_timer_of_its_own_the_watchdog_still_ends_a_stalled_path(self):
        # No queued signal is left to the user: no timer can be made, not even the state
        # call's, so its endless loop is ended only by the watchdog.
        game = Game(stage=STALLED_STATE_CALL % "spin(math.huge)")
        self.addCleanup(game.cleanup)
        result = self.finish_alone(self.start_alone(game, wrapper=["prlimit", "--sigpending=0"]), game)
        self.assertEqual(255, result.status, result.stdout)
        self.assertIn("Crash\n", result.stdout)

    def test_os_exit_in_the_state_call_of_a_failure_goes_on_to_the_dump(self):
        # At the orderly shut-down os.exit is the library's own.
        for when, loop, status in (("a failure", 'error("boom in the loop")', 255), ("the shut-down", "TriggerExit()", 3)):
            with self.subTest(when=when):
                self.game = Game(stage=EXIT_IN_THE_STATE_CALL % loop)
                result = self.game.run()
                self.assertEqual(status, result.status, result.stdout)
                if status == 3:
                    self.assertNotIn("Error at", result.stdout)
                    self.game.cleanup()
                    continue
                self.dumps.append(result.dump_path())
                lines = self.failure_lines(result, "Error at ")
                self.assertRegex(lines[0], r"^Error at zemble/lua_replacements\.cpp:\d+ - 0$")
                self.assertEqual("the scripts called os.exit(3) in their state call while a failure was handled",
                                 lines[1])
                self.assertLess(result.stdout.index("boom in the loop"), result.stdout.index(lines[1]))
                self.assertIsNotNone(result.dump_path(), result.stdout)
                self.assertEqual(6, len(result.reporter_args()))
                self.game.cleanup()

    def test_commands_of_the_state_call_end_with_the_path_and_detached_ones_stay(self):
        for case, body, send_segv, detached in COMMANDS_LEFT_BEHIND:
            with self.subTest(case=case):
                game = Game(stage=COMMAND_IN_THE_STATE_CALL % body)
                self.addCleanup(game.cleanup)
                proc = self.start_alone(game)
                self.addCleanup(lambda group=proc.pid: process_group_exists(group) and os.killpg(group, signal.SIGKILL))
                deadline = time.time() + 30
                while not os.path.exists(game.path("marker")) and time.time() < deadline and proc.poll() is None:
                    time.sleep(0.02)
                if send_segv:
                    proc.send_signal(signal.SIGSEGV)
                result = self.finish_alone(proc, game)
                self.assertEqual(255, result.status, result.stdout)
                self.assertIsNotNone(result.dump_path(), result.stdout)
                self.assertEqual(6, len(result.reporter_args()))
                # The game's group empties once the reporter is done.
                deadline = time.time() + 5
                while process_group_exists(proc.pid) and time.time() < deadline:
                    time.sleep(0.05)
                self.assertFalse(process_group_exists(proc.pid), "a command of the state call is still running")
                if detached:
                    deadline = time.time() + 5
                    while not os.path.exists(game.path("detached.pid")) and time.time() < deadline:
                        time.sleep(0.05)
                    pid = int(read(game.path("detached.pid")))
                    self.addCleanup(lambda group=pid: process_group_exists(group) and os.killpg(group, signal.SIGKILL))
                    self.assertTrue(process_group_exists(pid), "the detached command was ended")

    def test_the_reporter_holds_only_the_standard_descriptors(self):
        game = Game(stage=DESCRIPTORS_LEFT_OPEN)
        self.addCleanup(game.cleanup)
        game.write("reporter", DESCRIPTOR_REPORTER)
        result = game.run()
        self.assertEqual(255, result.status, result.stdout)
        self.assertRegex(result.stdout, r"socket \d+, pipe 0\n")
        self.assertIsNotNone(result.reporter_args(), result.stdout)
        self.dumps.append(result.dump_path())
        held = read(game.path("reporter_fds.txt")).split("\n")[:-1]
        self.assertEqual(["0", "1", "2"], [line.split(" ")[0] for line in held], held)

    def test_check_with_a_message_names_its_own_file_to_the_reporter(self):
        result = self.run_game(None)  # no start script: the loader's check fails
        lines = self.failure_lines(result, "Error at ")
        line_no = re.match(r"Error at zemble/core_lua\.cpp:(\d+) - 0$", lines[0]).group(1)
        self.assertIn("stage.lua", lines[1])
        self.assertEqual(["zemble/core_lua.cpp", line_no], result.reporter_args()[3:5])

    def test_segmentation_fault_from_a_script_runs_the_path_without_a_trace(self):
        result = self.run_game(NULL_WRITE)
        lines = self.failure_lines(result, "Error at ")
        line_no = re.match(r"Error at zemble/os\.cpp:(\d+) - 0$", lines[0]).group(1)
        self.assertEqual(["", "End of stack", "Wrote debug dump to " + result.dump_path(), "trying to execv", ""],
                         lines[1:])
        self.assertNotIn("Stacktracing", result.stdout)
        self.assertTrue(read(result.dump_path()).endswith(lines[0] + "\n\nEnd of stack\n"))
        self.assertEqual(["zemble/os.cpp", line_no], result.reporter_args()[3:5])

    def test_without_a_reporter_the_child_logs_its_three_lines(self):
        result = self.run_game(SCRIPT_ERROR, reporter=False)
        tail = result.lines[-5:]
        self.assertTrue(tail[0].startswith("Wrote debug dump to "), result.stdout)
        self.assertEqual(["trying to execv", "execv failed :(", "execv *really* failed", ""], tail[1:])

    def test_report_off_writes_no_dump_and_starts_nothing(self):
        for args, settings in ((["--noreport"], None), ([], "noreport\n")):
            result = self.run_game(NULL_WRITE, *args, settings=settings)
            self.assertNotIn("Wrote debug dump", result.stdout)
            self.assertNotIn("Failed to write file", result.stdout)
            self.assertEqual(["", "End of stack", ""], self.failure_lines(result, "Error at ")[1:])
            self.assertIsNone(result.reporter_args(wait=1.0))
            self.game.cleanup()

    def test_addr2line_resolves_the_trace_to_engine_functions_and_places(self):
        result = self.run_game(SCRIPT_ERROR, "--noreport", "--addr2line")
        lines = self.failure_lines(result, "Stacktracing (inlined)")
        self.assertEqual("", lines[-1])
        resolved = lines[1:-1]
        self.assertGreaterEqual(len(resolved), 2, result.stdout)
        self.assertRegex(resolved[0], r"^  \S*zemble/debug\.cpp:\d+ - HandleFailure\(char const\*, int\)$")
        self.assertRegex(resolved[1], r"^  \S*zemble/core\.cpp:\d+ - zemble_init\(")
        self.assertEqual([], [name for name in os.listdir(self.game.workdir) if name.endswith("tmp.txt")])

    def test_addr2line_names_the_function_of_the_failed_check_and_its_callers(self):
        # For each check: the run's arguments and start script, and the functions from
        # the one holding the check out to the end of the walk. A function inlined into
        # its caller has no frame of its own and is named by that caller.
        bad_key = HANDLERS + 'function fuckshit() return "" end\nfunction UI_Loop() IsKeyDownFrame("") end\n'
        cases = [
            (["--bogusflag"], QUIT_SOON,
             [r"applySetting\(", r"initFlags\(", r"initFlagSpawner\(", r"boost::function2<", r"initProgram\(",
              r"zemble_init\(", r"main$"]),
            ([], None, [r"adaptaload_wrapped\(", r"luainit\(", r"zemble_init\(", r"main$"]),
            ([], SCRIPT_ERROR, [r"framePass\(", r"zemble_init\(", r"main$"]),
            # Through the Lua VM the chain of frame pointers ends: the walk stops there.
            ([], bad_key, [r"queryKeys\(", r"eitherKeyHas\(", r"IsKeyDownFrameAdapter\(", r"luabind::"]),
        ]
        for args, stage, callers in cases:
            with self.subTest(args=args, check=callers[0]):
                result = self.run_game(stage, "--noreport", "--addr2line", *args)
                place = re.search(r"^Error at (\S+):(\d+) - ", result.stdout, re.M)
                lines = self.failure_lines(result, "Stacktracing (inlined)")
                frames = [re.match(r"^  (.*) - (.*)$", line).groups() for line in lines[1:lines.index("")]]
                self.assertRegex(frames[0][1], r"^HandleFailure\(")
                self.assertRegex(frames[1][0], r"^\S*%s:%s( \(discriminator \d+\))?$" % (
                    re.escape(place.group(1)), place.group(2)), frames)
                names = [name for _, name in frames[1:]]
                if callers[-1] == r"main$":
                    names = names[:names.index("main") + 1]
                else:
                    names = names[:names.index("??")]
                self.assert_callers(names, callers)
                self.game.cleanup()

    def assert_callers(self, names, callers):
        """Every name is one of `callers`, in their order (an entry may repeat)."""
        at = 0
        for name in names:
            matching = [i for i in range(at, len(callers))
                        if re.match(r"^(\w+ )?(\(anonymous namespace\)::)?" + callers[i], name)]
            self.assertTrue(matching, "%r is not a caller in %r (after %r)" % (name, names, callers[at]))
            at = matching[0]
        self.assertRegex(names[-1], callers[-1])

    def test_a_stalled_outside_tool_is_ended_and_the_path_goes_on(self):
        for tool in ("addr2line", "c++filt"):
            with self.subTest(tool=tool):
                self.game = Game(stage=SCRIPT_ERROR)
                # A tool that never answers, through a child of its own as a wrapper would.
                self.game.write("tools/" + tool, "#!/bin/sh\nsleep 600\n")
                os.chmod(self.game.path("tools/" + tool), 0o755)
                result = self.game.run("--addr2line", env={"PATH": self.game.path("tools") + ":" + os.environ["PATH"]})
                self.assertEqual(255, result.status, result.stdout)
                dump = result.dump_path()
                self.assertIsNotNone(dump, result.stdout)
                self.dumps.append(dump)
                lines = self.failure_lines(result, "Stacktracing (inlined)")
                self.assertEqual(["Couldn't call " + tool, "Wrote debug dump to " + dump, "trying to execv", ""],
                                 lines[1:])
                self.assertTrue(read(dump).endswith("Couldn't call %s\n" % tool))
                self.assertEqual(6, len(result.reporter_args()))
                self.game.cleanup()

    def test_errors_outside_a_protected_call_end_in_the_failure_path(self):
        # The engine's lookup of UI_Loop runs a metamethod that raises; 70000 arguments
        # are more than the Lua stack can take.
        raising_globals = HANDLERS + """
        function fuckshit() return "" end
        setmetatable(_G, {__index = function(_, name) error("no global named " .. name) end})
        """
        cases = [([], raising_globals, r"data/stage\.lua:\d+: no global named UI_Loop"),
                 ([str(i) for i in range(70000)], QUIT_SOON, r"stack overflow \(70001 arguments for stage\.lua\)")]
        for args, stage, message in cases:
            with self.subTest(message=message):
                result = self.run_game(stage, *args)
                lines = self.failure_lines(result, "Error at ")
                self.assertRegex(lines[0], r"^Error at zemble/core_lua\.cpp:\d+ - 0$")
                self.assertRegex(lines[1], "^" + message + "$")
                self.assertEqual("End of stack", lines[2])
                self.assertIn(lines[1] + "\n", read(result.dump_path()))
                self.assertEqual("zemble/core_lua.cpp", result.reporter_args()[3])
                self.game.cleanup()

    def test_dump_holds_the_last_ten_thousand_lines(self):
        stage = HANDLERS + """
        for i = 1, 12000 do print("line " .. i) end
        print("two newlines\\n\\n") print("\\n")
        function fuckshit() return "" end
        function UI_Loop() error("after many lines", 0) end
        """
        result = self.run_game(stage)
        dump = read(result.dump_path())
        out = result.stdout
        # "two newlines\n\n" and "\n" are printed as logged; in the dump the first loses
        # its trailing newlines and the second is an empty line.
        self.assertIn("two newlines\n\n\nCrash\n", out[-2000:])
        self.assertIn("\ntwo newlines\n\nCrash\n", dump[-2000:])
        first = dump.split("\n")[0]
        self.assertRegex(first, r"^line \d+$")
        recorded = out[out.index(first + "\n"):out.index("Wrote debug dump")]
        self.assertTrue(recorded.replace("two newlines\n\n", "two newlines\n") == dump, "dump differs from the log")
        # One entry per line: the error text with its traceback is the one entry that
        # spans several lines.
        error_entry = out[out.index("after many lines"):out.index("Error at ")]
        self.assertEqual(10000 + error_entry.count("\n") - 1, dump.count("\n"))

    def test_without_home_the_directory_functions_raise_in_the_script(self):
        self.game = Game(stage=HOME_LESS)
        env = self.game.env()
        env.pop("HOME", None)
        proc = subprocess.run([BINARY], cwd=self.game.workdir, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=30)
        out = proc.stdout.decode()
        self.assertEqual(0, proc.returncode, out)
        for name in ("GetDesktopDirectory", "GetConfigDirectory", "MakeConfigDirectory"):
            self.assertRegex(out, name + r" false .*HOME is not set")
        self.assertEqual(sorted(["Corvine.ttf", "data", "reporter", "zemble"]), sorted(os.listdir(self.game.workdir)))


# Pieces of the compromised cases below: a thread made through ffi whose start function
# is a C library's or the C++ library's own (std::terminate), and the script's signal mask.
FFI_THREADS = """
ffi.cdef[[
void* malloc(size_t); void free(void*); void abort(void); int raise(int); size_t strlen(const char*);
void terminate(void) __asm__("_ZSt9terminatev");
int pthread_create(unsigned long*, void*, void*, void*);
int sigfillset(void*); int sigprocmask(int, const void*, void*);
]]
local function start_thread(fn, arg)
  local id = ffi.new("unsigned long[1]")
  assert(ffi.C.pthread_create(id, nil, ffi.cast("void*", fn), ffi.cast("void*", arg or 0)) == 0)
end
local function block_every_signal()
  local all = ffi.new("char[128]") ffi.C.sigfillset(all) ffi.C.sigprocmask(0, all, nil)
end
"""
# The failure's state call under STALLED_STATE_CALL (UI_Loop writes "marker", then fails).
JIT_MALLOC_LOOP = "jit.on() while true do ffi.C.free(ffi.C.malloc(65536)) end"
# std::terminate on a thread of its own, during play: the main thread is in its frame loop.
TERMINATE_ON_A_THREAD = HANDLERS + 'local ffi = require("ffi")' + FFI_THREADS + """
local passes = 0
function fuckshit() return "" end
function UI_Loop()
  passes = passes + 1
  if passes == 20 then io.open("marker", "w"):close() start_thread(ffi.C.terminate) end
end
"""
# Plays until the test writes "quit"; "marker" once it is well inside the frame loop.
PLAYS_UNTIL_TOLD = HANDLERS + """
local passes = 0
function fuckshit() return "" end
function UI_Loop()
  passes = passes + 1
  if passes == 20 then io.open("marker", "w"):close() end
  if passes > 20 and io.open("quit") then TriggerExit() end
end
"""


def send_after_a_second(*numbers):
    def send(proc):
        time.sleep(1)
        for number in numbers:
            proc.send_signal(number)
            time.sleep(0.2)
    return send


def stop_then_continue(proc):
    """Stops the game a second into its failure for longer than the watchdog's whole
    period, then lets it go on: the time it reports within counts from the continue."""
    time.sleep(1)
    proc.send_signal(signal.SIGSTOP)
    time.sleep(WATCHDOG_SECONDS + 2)
    proc.send_signal(signal.SIGCONT)
    return time.time()


# Failures in a compromised context: the path meets a lock that the interrupted code holds,
# a signal mask or a queued-signal limit of the scripts', a stop, abort(), a second failing
# thread, the program's own signals sent from outside. Each row: its name, the start
# script, a wrapper, what the test does once the failure has begun, how many runs (a race
# needs several), and whether the path must end in order (False: the watchdog may cut it
# short; None: either). Every run ends with 255, the dump and the reporter within the
# watchdog's period, and nothing of the state call's left running.
COMPROMISED_FAILURES = (
    ("the JIT malloc loop", STALLED_STATE_CALL % (FFI_THREADS + JIT_MALLOC_LOOP), (), None, 4, False),
    ("std::terminate on an ffi thread", TERMINATE_ON_A_THREAD, (), None, 6, None),
    ("abort() after io.popen", STALLED_STATE_CALL % (FFI_THREADS + 'io.popen("sleep 60") ffi.C.abort()'),
     (), None, 2, False),
    ("abort() on another thread during os.execute",
     STALLED_STATE_CALL % (FFI_THREADS + 'start_thread(ffi.C.abort) os.execute("sleep 60")'), (), None, 2, False),
    ("a stuck loop without queued signals", STALLED_STATE_CALL % "spin(math.huge)", ("prlimit", "--sigpending=0"),
     None, 2, True),
    ("os.execute without queued signals", STALLED_STATE_CALL % 'os.execute("sleep 60")', ("prlimit", "--sigpending=0"),
     None, 1, True),
    ("a stop and continue", STALLED_STATE_CALL % 'os.execute("sleep 60; sleep 60")', (), stop_then_continue, 1, True),
    ("raise(SIGSEGV) on another thread during the state call",
     STALLED_STATE_CALL % (FFI_THREADS + 'start_thread(ffi.C.raise, 11) os.execute("sleep 2")'), (), None, 3, True),
    ("strlen(NULL) on another thread during the state call",
     STALLED_STATE_CALL % (FFI_THREADS + 'start_thread(ffi.C.strlen) os.execute("sleep 2")'), (), None, 3, True),
    ("every signal blocked, then a loop", STALLED_STATE_CALL % (FFI_THREADS + "block_every_signal() spin(math.huge)"),
     (), send_after_a_second(signal.SIGTERM), 1, True),
    ("SIGRTMIN+1 and SIGRTMIN+2 during a stall", STALLED_STATE_CALL % 'os.execute("sleep 60; sleep 60")', (),
     send_after_a_second(signal.SIGRTMIN + 1, signal.SIGRTMIN + 2, signal.SIGRTMIN + 4, signal.SIGABRT), 2, True),
)


class CompromisedFailurePath(FailurePathCase):
    def wait_for_marker(self, proc, game):
        deadline = time.time() + 60
        while not os.path.exists(game.path("marker")) and time.time() < deadline and proc.poll() is None:
            time.sleep(0.02)
        self.assertTrue(os.path.exists(game.path("marker")), "the game never reached its failure")
        return os.path.getmtime(game.path("marker"))

    def assert_group_empties(self, group):
        deadline = time.time() + 10
        while process_group_exists(group) and time.time() < deadline:
            time.sleep(0.05)
        self.assertFalse(process_group_exists(group), "something the game started is still running")

    def test_each_compromised_failure_ends_with_the_dump_and_the_reporter_within_the_bound(self):
        for name, stage, wrapper, during, runs, in_order in COMPROMISED_FAILURES:
            if wrapper and not shutil.which(wrapper[0]):
                continue
            for run in range(runs):
                with self.subTest(case=name, run=run):
                    game = Game(stage=stage)
                    self.addCleanup(game.cleanup)
                    proc = self.start_alone(game, wrapper=wrapper)
                    self.addCleanup(lambda group=proc.pid: process_group_exists(group) and os.killpg(group, signal.SIGKILL))
                    began = self.wait_for_marker(proc, game)
                    if during:
                        began = during(proc) or began
                    result = self.finish_alone(proc, game, timeout=60)
                    self.assertEqual(255, result.status, result.stdout[-3000:])
                    dump = result.dump_path()
                    self.assertIsNotNone(dump, result.stdout[-3000:])
                    args = result.reporter_args(wait=10)
                    self.assertIsNotNone(args, "the reporter was not started")
                    self.assertEqual(["lumen_drift", dump, "lumen_drift-1.0"], args[:3])
                    self.assertEqual(6, len(args), args)
                    # The dump and the reporter come within the period (file times, as the
                    # kernel set them); a loaded machine starts the reporter's shell late.
                    self.assertLess(os.path.getmtime(dump) - began, WATCHDOG_SECONDS)
                    self.assertLess(os.path.getmtime(game.path("reporter_args.txt")) - began, WATCHDOG_SECONDS + 10)
                    self.assert_group_empties(proc.pid)
                    # One path: one dump, never the second entry's line.
                    self.assertEqual(1, result.stdout.count("Wrote debug dump to "), result.stdout[-3000:])
                    self.assertNotIn("Error in crash handling", result.stdout)
                    if in_order is True:
                        self.assertNotIn(CUT_SHORT, result.stdout)
                        self.assertRegex(result.stdout, r"\nEnd of stack\n")
                    written = read(dump)
                    out = result.stdout
                    if CUT_SHORT in out and out.index(CUT_SHORT) < out.index("Wrote debug dump to "):
                        # The end wrote the dump: it holds what was logged up to the
                        # failure, then why the path was cut short.
                        self.assertIn("\n" + CUT_SHORT, written)
                        self.assertTrue(written.split("\n")[-2].startswith(CUT_SHORT), written[-500:])
                    self.assertIn("Corvine.ttf\n", written)

    def test_the_programs_signals_sent_from_outside_during_play_change_nothing(self):
        game = Game(stage=PLAYS_UNTIL_TOLD)
        self.addCleanup(game.cleanup)
        proc = self.start_alone(game)
        self.addCleanup(lambda group=proc.pid: process_group_exists(group) and os.killpg(group, signal.SIGKILL))
        self.wait_for_marker(proc, game)
        proc.send_signal(signal.SIGRTMIN + 4)
        time.sleep(1)
        game.write("quit", "")
        result = self.finish_alone(proc, game, timeout=60)
        self.assertEqual(0, result.status, result.stdout[-3000:])
        self.assertNotIn("Error at", result.stdout)
        self.assertIsNone(result.reporter_args(wait=0.5))


@unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0 and shutil.which("unshare"),
                     "needs root and unshare for a private /tmp")
class DumpOnASmallTmp(unittest.TestCase):
    """The crash dump on a /tmp that is full or nearly full: a tiny tmpfs mounted over
    /tmp in a mount namespace of the game's own."""

    def tearDown(self):
        self.game.cleanup()

    def run_with_tmp(self, stage, size_kb, free_kb):
        self.game = Game(stage=stage)
        env = self.game.env()
        # The working directory stays reachable once /tmp is covered (the process is
        # already in it); the font and the X server's authority file are made so by a
        # copy there.
        font = self.game.path("Corvine.ttf")
        if os.path.islink(font):
            target = os.path.realpath(font)
            os.remove(font)
            shutil.copy(target, font)
        if env.get("XAUTHORITY"):
            shutil.copy(env["XAUTHORITY"], self.game.path("Xauthority"))
            env["XAUTHORITY"] = "Xauthority"
        # A build under /tmp (a checkout there) is bound back into the new /tmp at its own
        # path, from a descriptor opened before the mount.
        script = ("exec 3<\"$0\" && mount -t tmpfs -o size={0}k tmpfs /tmp && "
                  "case \"$0\" in /tmp/*) mkdir -p \"${{0%/*}}\" && : > \"$0\" && "
                  "mount --no-canonicalize --bind /proc/self/fd/3 \"$0\";; esac && exec 3<&- && "
                  "head -c {1} /dev/zero > /tmp/filler && "
                  "df -k /tmp | tail -1 && exec \"$0\"").format(size_kb, (size_kb - free_kb) * 1024)
        proc = subprocess.run(["unshare", "-m", "sh", "-c", script, os.path.realpath(BINARY)],
                              cwd=self.game.workdir, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        out = proc.stdout.decode("utf-8", "replace")
        self.assertEqual(255, proc.returncode, out)
        self.assertRegex(out, r"Error at zemble/core\.cpp:\d+ - 0\n", out)
        return out

    def assert_dump_failed(self, out):
        self.assertNotIn("Wrote debug dump", out)
        tail = out[out.index("Stacktracing (inlined)"):].split("\n")
        self.assertEqual(["Failed to write file, aborting with a vengeance", ""], tail[-2:])
        self.assertIsNone(Result(255, out, self.game.workdir).reporter_args(wait=1.0))

    def test_a_short_dump_on_a_full_tmp_is_reported_as_failed(self):
        # The whole dump fits in the stream's buffer: the disk refuses it only when
        # the buffer is flushed.
        self.assert_dump_failed(self.run_with_tmp(SCRIPT_ERROR, 64, 0))

    def test_a_long_dump_on_a_nearly_full_tmp_is_reported_as_failed(self):
        self.assert_dump_failed(self.run_with_tmp(LONG_LOG, 64, 32))

    def test_a_short_dump_that_fits_is_written_and_reported(self):
        out = self.run_with_tmp(SCRIPT_ERROR, 64, 32)
        self.assertRegex(out, r"\nWrote debug dump to /tmp/k-vox-\w{6}\ntrying to execv\n")
        args = Result(255, out, self.game.workdir).reporter_args()
        self.assertEqual(["lumen_drift", "lumen_drift-1.0", "zemble/core.cpp"], [args[0], args[2], args[3]])


# Uses all three standard descriptors: more log than standard output's buffer holds, a
# read from standard input and a line to standard error, then quits.
STANDARD_STREAMS = HANDLERS + """
for i = 1, 400 do print(string.format("line %03d of a long log", i)) end
local line, err = io.read("*l")
print("stdin: " .. tostring(line) .. ", " .. tostring(err))
io.stderr:write("to stderr\\n")
local passes = 0
function fuckshit() return "" end
function UI_Loop() passes = passes + 1 if passes >= 3 then TriggerExit() end end
"""


class ClosedStandardDescriptors(unittest.TestCase):
    """Started with standard input, output or error closed, the game runs as it does with
    them on /dev/null: nothing else it opens (the display connection) takes their place."""

    def test_a_closed_standard_descriptor_leaves_an_orderly_run(self):
        for redirection, shows_stdout in ((">&-", False), ("<&-", True), ("2>&-", True)):
            with self.subTest(redirection=redirection):
                game = Game(stage=STANDARD_STREAMS)
                self.addCleanup(game.cleanup)
                try:
                    proc = subprocess.run(["bash", "-c", 'exec "$0" ' + redirection, BINARY], cwd=game.workdir,
                                          env=game.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                          stderr=subprocess.STDOUT, timeout=60)
                except subprocess.TimeoutExpired as expired:
                    self.fail("no end within 60 s: %r" % (expired.output or b"")[-300:])
                out = proc.stdout.decode("utf-8", "replace")
                self.assertEqual(0, proc.returncode, out[-2000:])
                if shows_stdout:
                    self.assertIn("line 400 of a long log\nstdin: nil, nil\n", out)
                    self.assertEqual("exiting", [l for l in out.split("\n") if l][-1])
                else:
                    self.assertEqual("to stderr\n", out)


# Loaded into the game, it makes close_range fail (no_close_range.c).
NO_CLOSE_RANGE = os.environ.get("LUMEN_NO_CLOSE_RANGE",
                                os.path.join(os.path.dirname(BINARY), "tests", "libno_close_range.so"))

# Leaves a pipe's end open at descriptor 4000, not close-on-exec, then lowers the descriptor
# limit below it (the soft one, or both), then fails.
HIGH_DESCRIPTOR_ABOVE_THE_LIMIT = HANDLERS + """
local ffi = require("ffi")
ffi.cdef[[
typedef struct { unsigned long soft, hard; } limit_t;
int getrlimit(int, limit_t*); int setrlimit(int, const limit_t*); int pipe(int*); int dup2(int, int);
]]
local NOFILE = 7
local limit = ffi.new("limit_t")
ffi.C.getrlimit(NOFILE, limit)
limit.soft = limit.hard
ffi.C.setrlimit(NOFILE, limit)
local ends = ffi.new("int[2]")
ffi.C.pipe(ends)
print("high descriptor " .. ffi.C.dup2(ends[1], 4000))
limit.soft = 1100
if LOWER_HARD then limit.hard = 1100 end
print("limit lowered " .. ffi.C.setrlimit(NOFILE, limit))
function fuckshit() return "" end
function UI_Loop() error("boom in the loop") end
"""


class ReporterDescriptorsWithoutCloseRange(unittest.TestCase):
    """Where close_range fails (an older kernel, here a preload), the reporter still holds
    only the standard descriptors, also one opened above a lowered descriptor limit."""

    def test_a_descriptor_above_the_limit_does_not_reach_the_reporter(self):
        for lower_hard in (False, True):
            with self.subTest(lower_hard=lower_hard):
                game = Game(stage="LOWER_HARD = %s\n" % str(lower_hard).lower() + HIGH_DESCRIPTOR_ABOVE_THE_LIMIT)
                self.addCleanup(game.cleanup)
                game.write("reporter", DESCRIPTOR_REPORTER)
                result = game.run(env={"LD_PRELOAD": NO_CLOSE_RANGE})
                if result.dump_path():
                    self.addCleanup(os.unlink, result.dump_path())
                self.assertEqual(255, result.status, result.stdout)
                self.assertIn("high descriptor 4000\nlimit lowered 0\n", result.stdout)
                self.assertIsNotNone(result.reporter_args(), result.stdout)
                held = read(game.path("reporter_fds.txt")).split("\n")[:-1]
                self.assertEqual(["0", "1", "2"], [line.split(" ")[0] for line in held], held)


# os.exit called in the state call (`fuckshit`) or in play (`UI_Loop`).
EXIT_CALLED = HANDLERS + """
function fuckshit() %s return "" end
function UI_Loop() %s end
"""
FAIL = 'error("boom in the loop")'
FIRST_UPVALUE = 'local name, f = debug.getupvalue(os.exit, 1) print("upvalue " .. tostring(name)) if f then f(7) end'


class OsExit(unittest.TestCase):
    """os.exit keeps the library's own out of the scripts' reach, and its errors and the
    failure's message show the call as the script wrote it."""

    def test_os_exit_as_the_script_wrote_it(self):
        # (state call, loop, exit status, a line expected)
        rows = (
            (FIRST_UPVALUE + " os.exit(7)", FAIL, 255,
             "the scripts called os.exit(7) in their state call while a failure was handled"),
            ("os.exit(0, true)", FAIL, 255,
             "the scripts called os.exit(0, true) in their state call while a failure was handled"),
            ('os.exit(nil, "x", {})', FAIL, 255,
             'the scripts called os.exit(nil, "x", table) in their state call while a failure was handled'),
            ("", 'os.exit("x")', 255, "bad argument #1 to 'exit' (number expected, got string)"),
            ("", FIRST_UPVALUE + " os.exit(false, true)", 1, "upvalue nil"),
            ("os.exit(5)", "TriggerExit()", 5, None),  # at the orderly shut-down: the library's own
        )
        for state_call, loop, status, line in rows:
            with self.subTest(state_call=state_call, loop=loop):
                game = Game(stage=EXIT_CALLED % (state_call, loop))
                self.addCleanup(game.cleanup)
                result = game.run()
                if result.dump_path():
                    self.addCleanup(os.unlink, result.dump_path())
                self.assertEqual(status, result.status, result.stdout)
                if line:
                    self.assertTrue(any(l.endswith(line) for l in result.lines), result.stdout)
                if status == 255:
                    self.assertIsNotNone(result.dump_path(), result.stdout)


if __name__ == "__main__":
    unittest.main()
