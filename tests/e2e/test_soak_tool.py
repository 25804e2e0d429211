"""The soak tool's game (tools/soak/stage.lua) run for real on the built game, its output a
pipe as the tool reads it."""
import os
import shutil
import subprocess
import sys
import unittest

from harness import BINARY, ROOT

# The tool is a script, not a package: it is imported from its own folder.
sys.path.insert(0, os.path.join(ROOT, "tools", "soak"))
import run as soak_run  # noqa: E402


class SoakGame(unittest.TestCase):
    def test_each_report_reaches_the_pipe_when_printed(self):
        # A pipe gets stdio's output a full block at a time; each report goes out whole at
        # once instead, so what has come through ends with it.
        workdir = soak_run.make_workdir()
        self.addCleanup(shutil.rmtree, workdir, True)
        env = dict(os.environ, ALSOFT_DRIVERS=os.environ.get("ALSOFT_DRIVERS", "null"))
        game = subprocess.Popen([BINARY, "--noreport", "20"], cwd=workdir, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        self.addCleanup(game.stdout.close)
        self.addCleanup(game.wait)
        self.addCleanup(game.kill)
        received = b""
        while b"soak ms=" not in received:
            chunk = os.read(game.stdout.fileno(), 65536)
            self.assertTrue(chunk, "the game ended:\n" + received.decode("utf-8", "replace"))
            received += chunk
        self.assertTrue(received.endswith(b"\n"), received[-200:])
        self.assertTrue(received.rstrip(b"\n").split(b"\n")[-1].startswith(b"soak ms="), received[-200:])


if __name__ == "__main__":
    unittest.main()
