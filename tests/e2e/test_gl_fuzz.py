"""The gl fuzz tool (tools/gl_fuzz/run.py) run for real on the built game: a run keeps to
its time limit, each run is reported as what ended it and after how many calls, a trace
asked for is kept and replayed by the log's name, a replay makes the calls a run traced,
and the default output directory is the user's own."""
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

from harness import BINARY, ROOT

RUN_PY = os.path.join(ROOT, "tools", "gl_fuzz", "run.py")

# What a run of the tool may take past the time it was given, on a loaded machine. Seeds of
# the default length take minutes, so every limit below is reached inside a game.
SLACK = 30


class GlFuzzTool(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.mkdtemp(prefix="gl-fuzz-e2e-")

    def tearDown(self):
        shutil.rmtree(self.out, ignore_errors=True)

    def fuzz(self, *args, limit, out=True, env=None, cwd=None):
        """Runs the tool on the built game, with --out the test's directory unless `out` is
        false, and `env` added to the environment; returns (status, output). Fails when it
        is still running after `limit` seconds, once it and its games are ended."""
        command = [sys.executable, RUN_PY, "--binary", BINARY] + (["--out", self.out] if out else []) + list(args)
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                universal_newlines=True, start_new_session=True,
                                env=dict(os.environ, **(env or {})), cwd=cwd)
        try:
            output, _ = proc.communicate(timeout=limit)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            output, _ = proc.communicate()
            self.fail("%s still running after %d s:\n%s" % (" ".join(args), limit, output))
        return proc.returncode, output

    def logs(self, out=None):
        return sorted(name for name in os.listdir(out or self.out) if name.startswith("seed-"))

    def default_out(self):
        """The tool's own output directory with the temporary directory set to the test's."""
        return {"TMPDIR": self.out}, os.path.join(self.out, "gl_fuzz-%d" % os.getuid())

    def test_minutes_bound_the_whole_run(self):
        started = time.time()
        status, output = self.fuzz("--minutes", "0.2", "--jobs", "2", limit=12 + SLACK)
        self.assertLess(time.time() - started, 12 + SLACK)
        for seed in (1, 2):
            self.assertRegex(output, r"(?m)^seed %d \(\d+s\): stopped by the time limit in frame \d+ after \d+ calls$"
                             % seed)
        self.assertIn("runs 2, crashes 0, hangs 0, stopped by the time limit 2,", output)
        self.assertEqual(status, 0, output)
        self.assertEqual(self.logs(), [])

    def test_a_run_ended_early_is_reported_as_what_ended_it(self):
        # (what ended it, arguments, the run's line, exit status, logs kept)
        cases = [
            ("the time limit, with seeds given", ["--minutes", "0.1"],
             r"stopped by the time limit in frame \d+ after \d+ calls$", 0, []),
            ("its own timeout, well before the limit", ["--minutes", "5", "--timeout", "5"],
             r"hung: still running after 5 s, in frame \d+ after \d+ calls \[.*/seed-1\.log\]$", 1, ["seed-1.log"]),
        ]
        for what, args, line, expected_status, logs in cases:
            with self.subTest(what):
                shutil.rmtree(self.out)
                os.makedirs(self.out)
                status, output = self.fuzz("--seeds", "1", "--frames", "100000", *args, limit=6 + SLACK)
                self.assertRegex(output, r"(?m)^seed 1 \(\d+s\): " + line)
                hung = 1 if logs else 0
                self.assertIn("runs 1, crashes 0, hangs %d, stopped by the time limit %d," % (hung, 1 - hung),
                              output)
                self.assertEqual(status, expected_status, output)
                self.assertEqual(self.logs(), logs)

    def test_a_clean_run_keeps_the_trace_asked_for_and_its_log_s_name_replays_it(self):
        # As the README has it: no --out, then --replay seed-1.log, from elsewhere too.
        env, out = self.default_out()
        status, output = self.fuzz("--seeds", "1", "--frames", "2", "--calls", "30", "--trace", limit=60,
                                   out=False, env=env, cwd=ROOT)
        self.assertEqual(status, 0, output)
        self.assertRegex(output, r"(?m)^gl_fuzz: the logs go to %s$" % re.escape(out))
        made = re.search(r"(?m)^seed 1 \(\d+s\): clean, (\d+) calls \[%s\]$"
                         % re.escape(os.path.join(out, "seed-1.log.trace")), output)
        self.assertTrue(made, output)
        self.assertEqual(self.logs(out), ["seed-1.log.trace"])
        with open(os.path.join(out, "seed-1.log.trace")) as f:
            self.assertIn("gl_fuzz call R1 1 gl.", f.read())
        for given, cwd in (("seed-1.log", ROOT), ("seed-1.log", out), (os.path.join(out, "seed-1.log"), ROOT)):
            with self.subTest(given=given, cwd=cwd):
                status, output = self.fuzz("--replay", given, limit=60, out=False, env=env, cwd=cwd)
                self.assertRegex(output, r"(?m)^replay of %s calls from %s \(\d+s\): clean, %s calls" % (
                    made.group(1), re.escape(os.path.join(out, "seed-1.log.trace")), made.group(1)))
                self.assertEqual(status, 0, output)
        # A name with neither a log nor a trace says what a run keeps.
        status, output = self.fuzz("--replay", "seed-2.log", limit=60, out=False, env=env, cwd=ROOT)
        self.assertIn("error: no file seed-2.log to replay, nor a trace seed-2.log.trace beside it, here or in %s: "
                      "a run keeps its log when it crashes or hangs" % out, output)
        self.assertEqual(status, 2, output)

    def test_the_default_output_directory_is_the_user_s_alone(self):
        env, out = self.default_out()
        status, output = self.fuzz("--seeds", "1", "--frames", "1", "--calls", "1", limit=60, out=False, env=env)
        self.assertEqual(status, 0, output)
        info = os.lstat(out)
        self.assertEqual((info.st_uid, stat.S_IMODE(info.st_mode)), (os.getuid(), 0o700))
        # What another user could have placed under that name is not written into.
        elsewhere = os.path.join(self.out, "elsewhere")
        os.makedirs(elsewhere)

        def open_to_others():
            os.mkdir(out)
            os.chmod(out, 0o777)

        for what, place in (("a link", lambda: os.symlink(elsewhere, out)),
                            ("a directory others write to", open_to_others)):
            with self.subTest(what):
                os.unlink(out) if os.path.islink(out) else shutil.rmtree(out)
                place()
                status, output = self.fuzz("--seeds", "1", "--frames", "1", "--calls", "1", limit=60, out=False,
                                           env=env)
                self.assertIn("error: %s is not a directory of yours that only you can write to" % out, output)
                self.assertEqual(status, 2, output)
                self.assertEqual(os.listdir(elsewhere) + self.logs(out), [])

    def test_a_crash_is_reported_after_the_calls_made_up_to_it(self):
        # The 50th call crashes the game (a write through a null pointer), past the first
        # frame: traced or not, the line names it, as the trace does.
        frames = set()
        for words in (["--trace"], []):
            with self.subTest(words=words):
                status, output = self.fuzz("--seeds", "1", "--frames", "3", "--calls", "30", *words, limit=60,
                                           env={"GL_FUZZ_CRASH_AT": "50"})
                line = re.search(r"(?m)^seed 1 \(\d+s\): status 255 in frame (\d+) after 50 calls: Error at .*"
                                 r"\[.*/seed-1\.log\]$", output)
                self.assertTrue(line, output)
                self.assertIn("runs 1, crashes 1, hangs 0, stopped by the time limit 0, calls made about 50\n", output)
                self.assertEqual(status, 1, output)
                frames.add(line.group(1))
                if words:
                    with open(os.path.join(self.out, "seed-1.log.trace")) as f:
                        last = [l for l in f if re.match(r"gl_fuzz call [RU]\d+ [1-9]", l)][-1]
                    self.assertRegex(last, r"^gl_fuzz call [RU]%s 50 gl\." % line.group(1))
                    self.assertNotEqual(line.group(1), "1")
        self.assertEqual(len(frames), 1)

    def test_a_replay_that_crashes_is_reported_after_the_calls_made_up_to_it(self):
        # A trace whose third counted call, in frame 2, writes through a null pointer.
        trace = os.path.join(self.out, "crash.trace")
        with open(trace, "w") as f:
            f.write("gl_fuzz call R1 1 gl.GetError()\n"
                    "gl_fuzz call R1 0 gl.GetError()\n"
                    "gl_fuzz call R2 2 gl.Flush()\n"
                    "gl_fuzz call U2 3 require('ffi').cast('volatile int*', 0)[0] = 1\n"
                    "gl_fuzz call R3 4 gl.Flush()\n")
        status, output = self.fuzz("--replay", trace, limit=60)
        self.assertRegex(output, r"(?m)^replay of 4 calls from %s \(\d+s\): status 255 in frame 2 after 3 calls: "
                         r"Error at " % re.escape(trace))
        self.assertEqual(status, 1, output)

    def test_replay_of_a_run_s_log_or_trace_makes_the_traced_calls(self):
        status, output = self.fuzz("--seeds", "1", "--frames", "2", "--calls", "30", "--trace", "--keep-logs",
                                   limit=60)
        self.assertEqual(status, 0, output)
        made = re.search(r"clean, (\d+) calls", output).group(1)
        log = os.path.join(self.out, "seed-1.log")
        for given in (log, log + ".trace"):
            with self.subTest(given):
                status, output = self.fuzz("--replay", given, limit=60)
                m = re.search(r"replay of (\d+) calls from (\S+) \(\d+s\): clean, (\S+) calls", output)
                self.assertTrue(m, output)
                # The replay counts the calls the run counted, without the checks it traced.
                self.assertEqual((log + ".trace", made, made), (m.group(2), m.group(1), m.group(3)))
                stage = os.path.join(self.out, "replay-stage.lua")
                self.assertRegex(output, r"(?m)^the replay made %s calls and \d+ checks: %s$" % (made, stage))
                self.assertTrue(os.path.isfile(stage))
                self.assertEqual(status, 0, output)
        # A log with no trace beside it is refused, and the message names both.
        os.unlink(log + ".trace")
        status, output = self.fuzz("--replay", log, limit=60)
        self.assertIn("error: %s holds no traced calls, nor is there a trace %s.trace beside it" % (log, log), output)
        self.assertNotIn("replay of", output)
        self.assertEqual(status, 2, output)

if __name__ == "__main__":
    unittest.main()
