"""SIGINT and SIGTERM: an orderly shut-down first, the signal's default action when that stalls."""
import os
import signal
import subprocess
import time
import unittest

from harness import Game, Result

RUNNING = """
function UI_Loop() end function gcstep() end function render() end function UI_Key() end
function fuckshit() print("asked for state") return "" end
"""

# A script caught in an endless loop: the frame loop never gets back to its events.
HUNG = """
function UI_Loop() while true do end end
function gcstep() end function render() end function UI_Key() end function fuckshit() return "" end
"""

# Each pass waits in a read from a pipe whose writer answers after a while.
READING = """
function UI_Loop()
  local marker = io.open("reading", "w") marker:close()
  local pipe = io.popen("sleep 2; echo ready")
  local line = pipe:read("*l")
  pipe:close()
  assert(line == "ready", "the read gave " .. tostring(line))
  print("read " .. line)
end
function gcstep() end function render() end function UI_Key() end
function fuckshit() print("asked for state") return "" end
"""

# The first pass waits for a command; `AFTER` runs once the command has returned.
EXECUTING = """
local done = false
local function touch(name) io.open(name, "w"):close() end
function UI_Loop()
  if done then return end
  done = true
  touch("executing")
  print("executed " .. tostring(os.execute("%s")))
  touch("executed")
  AFTER()
end
function gcstep() end function render() end function UI_Key() end
function fuckshit() print("asked for state") return "" end
"""


def wait_for_file(path, timeout=20):
    deadline = time.time() + timeout
    while not os.path.exists(path):
        if time.time() > deadline:
            raise AssertionError(path + " did not appear")
        time.sleep(0.05)


class QuitSignals(unittest.TestCase):
    def start(self, stage):
        game = Game(stage=stage)
        self.addCleanup(game.cleanup)
        game.start()
        game.window_id()
        time.sleep(0.5)  # well inside the frame loop (or the endless script)
        return game

    def test_first_signal_shuts_down_in_order(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=number.name):
                game = self.start(RUNNING)
                game.process.send_signal(number)
                result = game.finish(timeout=30)
                self.assertEqual(0, result.status, result.stdout)
                tail = [l for l in result.lines if l][-4:]
                self.assertEqual(["asked for state", "lua closing", "lua closed", "exiting"], tail)

    def test_unanswered_first_signal_ends_a_hung_script_with_the_signals_default_action(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=number.name):
                game = self.start(HUNG)
                game.process.send_signal(number)
                result = game.finish(timeout=30)
                self.assertEqual(-number, result.status, result.stdout)
                self.assertNotIn("exiting", result.stdout)

    def test_second_signal_ends_a_hung_script_at_once(self):
        game = self.start(HUNG)
        game.process.send_signal(signal.SIGINT)
        time.sleep(0.5)
        self.assertIsNone(game.process.poll(), "the first signal asks for an orderly quit")
        game.process.send_signal(signal.SIGTERM)
        # Well before the first signal's own countdown of a few seconds ends it.
        result = game.finish(timeout=3)
        self.assertEqual(-signal.SIGTERM, result.status, result.stdout)
        self.assertNotIn("exiting", result.stdout)

    def test_a_signal_during_a_scripts_blocking_read_lets_the_read_finish_then_quits_in_order(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=number.name):
                game = Game(stage=READING)
                self.addCleanup(game.cleanup)
                game.start()
                wait_for_file(game.path("reading"))
                time.sleep(0.5)  # inside the read, well before its answer
                game.process.send_signal(number)
                result = game.finish(timeout=30)
                self.assertEqual(0, result.status, result.stdout)
                self.assertIn("read ready", result.stdout)
                self.assertEqual("exiting", [l for l in result.lines if l][-1])

    def test_a_quit_signal_during_os_execute_lets_the_command_end_then_quits_in_order(self):
        # To the game alone the command runs to its end; to the process group, as a
        # terminal's Ctrl-C, the command dies of it too (wait status 2).
        for to_group, executed in ((False, "executed 0"), (True, "executed 2")):
            with self.subTest(to_group=to_group):
                game = Game(stage=EXECUTING % "sleep 3" + "function AFTER() end")
                self.addCleanup(game.cleanup)
                game.start(own_group=True)
                wait_for_file(game.path("executing"))
                time.sleep(0.5)  # inside the command
                if to_group:
                    os.killpg(game.process.pid, signal.SIGINT)
                else:
                    game.process.send_signal(signal.SIGINT)
                result = game.finish(timeout=30)
                self.assertEqual(0, result.status, result.stdout)
                self.assertIn(executed + "\n", result.stdout)
                tail = [l for l in result.lines if l][-4:]
                self.assertEqual(["asked for state", "lua closing", "lua closed", "exiting"], tail)

    def test_a_second_signal_after_a_first_during_os_execute_ends_the_program_at_once(self):
        game = Game(stage=EXECUTING % "sleep 1" + "function AFTER() while true do end end")
        self.addCleanup(game.cleanup)
        game.start()
        wait_for_file(game.path("executing"))
        time.sleep(0.3)
        game.process.send_signal(signal.SIGTERM)
        wait_for_file(game.path("executed"))  # the script now keeps the game from answering
        time.sleep(0.2)
        self.assertIsNone(game.process.poll(), "the first signal asks for an orderly quit")
        game.process.send_signal(signal.SIGINT)
        # Well before the first signal's own countdown of a few seconds ends it.
        result = game.finish(timeout=3)
        self.assertEqual(-signal.SIGINT, result.status, result.stdout)

    def test_a_signal_while_the_start_script_waits_for_its_writer_lets_it_load_then_quits_in_order(self):
        game = Game(stage=None)
        self.addCleanup(game.cleanup)
        os.mkfifo(game.path("data/stage.lua"))
        game.start()
        game.window_id()
        time.sleep(0.5)  # the start script's open waits for a writer
        game.process.send_signal(signal.SIGINT)
        time.sleep(0.2)
        fd = None
        while fd is None and game.process.poll() is None:
            try:  # there is no reader any more when the open failed and the game ended
                fd = os.open(game.path("data/stage.lua"), os.O_WRONLY | os.O_NONBLOCK)
            except OSError:
                time.sleep(0.05)
        if fd is not None:
            os.write(fd, RUNNING.encode())
            os.close(fd)
        result = game.finish(timeout=30)
        self.assertEqual(0, result.status, result.stdout)
        tail = [l for l in result.lines if l][-4:]
        self.assertEqual(["asked for state", "lua closing", "lua closed", "exiting"], tail)


# Prints a log's worth of lines, then loops: a forced end is the only end.
PRINTS_THEN_HANGS = """
function UI_Loop()
  for i = 1, 40 do print("line " .. i .. " of the log") end
  io.open("looping", "w"):close()
  while true do end
end
function gcstep() end function render() end function UI_Key() end function fuckshit() return "" end
"""
LOGGED = ["line %d of the log" % i for i in range(1, 41)]


class ForcedEndsKeepTheLog(unittest.TestCase):
    """Standard output a file or a pipe holds stdio's lines in a buffer that the signal's
    default action drops: every forced end writes it out first."""

    def end(self, to_file, second_signal, number=signal.SIGINT):
        game = Game(stage=PRINTS_THEN_HANGS)
        self.addCleanup(game.cleanup)
        log = open(game.path("log.txt"), "wb") if to_file else subprocess.PIPE
        game.start(stdout=log)
        wait_for_file(game.path("looping"))
        game.process.send_signal(number)
        if second_signal:
            time.sleep(0.3)
            self.assertIsNone(game.process.poll(), "the first signal asks for an orderly quit")
            game.process.send_signal(number)
        if not to_file:
            return game.finish(timeout=60)
        log.close()
        game.process.wait(timeout=60)
        with open(game.path("log.txt"), "rb") as f:
            return Result(game.process.returncode, f.read().decode("utf-8", "replace"), game.workdir)

    def test_the_log_is_whole_after_a_second_signal_and_after_the_countdown(self):
        for to_file, second_signal in ((True, True), (True, False), (False, True), (False, False)):
            with self.subTest(to_file=to_file, second_signal=second_signal):
                result = self.end(to_file, second_signal)
                self.assertEqual(-signal.SIGINT, result.status, result.stdout)
                self.assertEqual(LOGGED, [l for l in result.lines if l.startswith("line ")], result.stdout)

    def test_the_log_is_whole_after_any_other_signal_that_ends_the_process(self):
        for number in (signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE, signal.SIGUSR1, signal.SIGXCPU,
                       signal.SIGRTMIN + 5):
            with self.subTest(signal=number):
                result = self.end(True, False, number)
                self.assertEqual(-number, result.status, result.stdout)
                self.assertEqual(LOGGED, [l for l in result.lines if l.startswith("line ")], result.stdout)

    def test_a_reader_that_has_gone_or_takes_nothing_does_not_change_how_the_process_ends(self):
        # A reader that takes nothing: the game's pipe is full and its stdio buffer too.
        floods = PRINTS_THEN_HANGS.replace("for i = 1, 40", "for i = 1, 4000")
        for reader, stage in (("gone", PRINTS_THEN_HANGS), ("takes nothing", floods)):
            with self.subTest(reader=reader):
                game = Game(stage=stage)
                self.addCleanup(game.cleanup)
                game.start()
                if reader == "gone":
                    wait_for_file(game.path("looping"))
                    game.process.stdout.close()
                else:
                    game.window_id()
                    time.sleep(0.5)  # in its own write to the full pipe, or after it
                game.process.send_signal(signal.SIGTERM)
                time.sleep(0.3)
                game.process.send_signal(signal.SIGTERM)
                self.assertEqual(-signal.SIGTERM, game.process.wait(timeout=60))

if __name__ == "__main__":
    unittest.main()
