"""The gl fuzz tool (tools/gl_fuzz/run.py) run for real on the built game: a run keeps to
its time limit, each run is reported as what ended it, a trace asked for is kept, and a
replay makes the calls a run traced."""
import os
import re
import shutil
import signal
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

    def fuzz(self, *args, limit):
        """Runs the tool on the built game; returns (status, output). Fails when it is still
        running after `limit` seconds, once it and its games are ended."""
        command = [sys.executable, RUN_PY, "--binary", BINARY, "--out", self.out] + list(args)
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                universal_newlines=True, start_new_session=True)
        try:
            output, _ = proc.communicate(timeout=limit)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            output, _ = proc.communicate()
            self.fail("%s still running after %d s:\n%s" % (" ".join(args), limit, output))
        return proc.returncode, output

    def logs(self):
        return sorted(name for name in os.listdir(self.out) if name.startswith("seed-"))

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

    def test_a_clean_run_keeps_the_trace_asked_for(self):
        status, output = self.fuzz("--seeds", "1", "--frames", "2", "--calls", "30", "--trace", limit=60)
        self.assertEqual(status, 0, output)
        self.assertRegex(output, r"(?m)^seed 1 \(\d+s\): clean, \d+ calls \[.*/seed-1\.log\.trace\]$")
        self.assertEqual(self.logs(), ["seed-1.log.trace"])
        with open(os.path.join(self.out, "seed-1.log.trace")) as f:
            self.assertIn("gl_fuzz call R1 1 gl.", f.read())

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
