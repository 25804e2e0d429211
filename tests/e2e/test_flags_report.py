"""The report flag, set from the command line and the settings file, decides whether a
failure leaves a crash dump and starts the reporter."""
import os
import unittest

from harness import Game

FAILING_STAGE = 'error("the start script fails on purpose")\n'


class ReportFlag(unittest.TestCase):
    def setUp(self):
        self.game = None
        self.dump = None

    def tearDown(self):
        if self.dump and os.path.exists(self.dump):
            os.unlink(self.dump)
        if self.game:
            self.game.cleanup()

    def run_failing(self, *args, settings=None, stage=FAILING_STAGE):
        self.game = Game(stage=stage, settings=settings)
        result = self.game.run(*args)
        self.assertEqual(255, result.status, result.stdout)
        self.dump = result.dump_path()
        return result

    def assertNoReport(self, result):
        self.assertIsNone(self.dump, result.stdout)
        self.assertIsNone(result.reporter_args(wait=1.0))

    def assertReported(self, result):
        self.assertIsNotNone(self.dump, result.stdout)
        self.assertTrue(os.path.exists(self.dump))
        self.assertIsNotNone(result.reporter_args())

    def test_noreport_on_the_command_line_leaves_no_dump(self):
        self.assertNoReport(self.run_failing("--noreport"))

    def test_report_false_in_the_settings_file_leaves_no_dump(self):
        self.assertNoReport(self.run_failing(settings="# quiet failures\nreport=false\n"))

    def test_the_command_line_wins_over_the_settings_file(self):
        self.assertReported(self.run_failing("--report", settings="report=false\n"))

    def test_report2_still_names_report(self):
        self.assertReported(self.run_failing("--noreport", "--report2"))

    def test_a_bad_flag_fails_with_the_defaults_applied(self):
        result = self.run_failing("--bogus", "level1", stage="TriggerExit()\n")
        self.assertIn("Invalid commandline argument bogus\n", result.stdout)
        self.assertReported(result)
        with open(self.dump) as f:
            dump = f.read()
        self.assertIn("Invalid commandline argument bogus\n", dump)
        self.assertRegex(dump, r"Error at zemble/args\.cpp:\d+ - 0\n")

    def test_a_flag_after_a_bad_one_is_not_applied(self):
        self.assertReported(self.run_failing("--bogus", "--noreport", stage="TriggerExit()\n"))


if __name__ == "__main__":
    unittest.main()
