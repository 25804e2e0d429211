"""Flags from the command line and the settings file, end to end."""
import os
import unittest

from harness import Game, ROOT

# Prints the start script's arguments after the platform string and program path.
SHOW_ARGS = """
local args = {...}
print("rest: " .. table.concat(args, "|", 3))
function UI_Loop() TriggerExit() end
function gcstep() end function render() end function fuckshit() return "" end
"""


class Flags(unittest.TestCase):
    def setUp(self):
        self.game = None

    def tearDown(self):
        if self.game:
            self.game.cleanup()

    def test_consumed_flags_do_not_reach_the_start_script(self):
        self.game = Game(stage=SHOW_ARGS)
        result = self.game.run("--noreport", "--report2", "level1", "--addr2line", "-x")
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("rest: level1|--addr2line|-x\n", result.stdout)

    def test_unknown_flag_fails_in_the_parser(self):
        self.game = Game(stage=SHOW_ARGS)
        result = self.game.run("--nobogus=1", "level1")
        self.assertEqual(255, result.status, result.stdout)
        self.assertRegex(result.stdout, r"Invalid commandline argument bogus=1\nError at zemble/args\.cpp:\d+ - 0\n")
        self.assertNotIn("rest:", result.stdout)

    def test_bad_settings_line_fails_with_its_condition(self):
        self.game = Game(stage=SHOW_ARGS, settings="# blanks around = are not trimmed\nreport = false\n")
        result = self.game.run()
        self.assertEqual(255, result.status, result.stdout)
        self.assertIn('Error at zemble/args.cpp:', result.stdout)
        self.assertIn(' - !eq || string(eq) == "true" || string(eq) == "false"\n', result.stdout)

    def test_the_shipped_example_settings_change_nothing(self):
        with open(os.path.join(ROOT, "zemble", "settings")) as f:
            example = f.read()
        self.assertTrue(all(l.strip() == "" or l.lstrip().startswith("#") for l in example.split("\n")))
        self.game = Game(stage=SHOW_ARGS, settings=example)
        result = self.game.run("level1")
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("rest: level1\n", result.stdout)

    def test_settings_file_with_carriage_returns_and_no_final_newline(self):
        self.game = Game(stage=SHOW_ARGS)
        self.game.write("zemble/settings", b"# windows line ends\r\nreport=false\r\n\r\nnoreport", mode="wb")
        result = self.game.run("a")
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("rest: a\n", result.stdout)


if __name__ == "__main__":
    unittest.main()
