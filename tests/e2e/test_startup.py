"""Start-up, the frame loop, the reload key and an orderly shut-down, end to end."""
import subprocess
import time
import unittest

from harness import Game, PrivateDisplay


class StartupAndShutdown(unittest.TestCase):
    def setUp(self):
        self.game = None

    def tearDown(self):
        if self.game:
            self.game.cleanup()

    def test_orderly_run_logs_in_order_and_exits_zero(self):
        self.game = Game(stage="""
            local args = {...}
            print("args " .. #args .. " " .. table.concat(args, "|", 1, 1))
            local passes = 0
            function UI_Loop(dt)
              assert(type(dt) == "number" and dt >= 0)
              passes = passes + 1
              if passes == 3 then TriggerExit() end
            end
            function gcstep() print("gcstep " .. passes) end
            function render() end
            function UI_Key() end
            function fuckshit() print("fuckshit") return "kept" end
            function de_fuckshit(s) print("de_fuckshit " .. s) end
        """)
        result = self.game.run("level1", "--x")
        self.assertEqual(0, result.status, result.stdout)
        lines = result.lines
        self.assertEqual("path: " + self.game.workdir, lines[0])
        self.assertEqual("Corvine.ttf", lines[1])
        # Platform string, program path, then the two remaining arguments.
        self.assertIn("args 4 osx", result.stdout)
        # gcstep still runs in the pass that called TriggerExit.
        self.assertIn("gcstep 3", result.stdout)
        tail = [l for l in lines if l][-4:]
        self.assertEqual(["fuckshit", "lua closing", "lua closed", "exiting"], tail)
        self.assertNotIn("de_fuckshit", result.stdout)

    def test_stage_under_data_wins_over_zemble(self):
        self.game = Game(files={"zemble/stage.lua": "print('zemble stage') TriggerExit()"},
                         stage="print('data stage')\n" + "function UI_Loop() TriggerExit() end\n"
                               "function gcstep() end function render() end function fuckshit() end")
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("data stage", result.stdout)
        self.assertNotIn("zemble stage", result.stdout)

    def test_wrap_failing_under_data_falls_back_to_zemble(self):
        self.game = Game(files={"data/wrap.lua": "error('broken data wrap')"})
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)

    def test_missing_stage_fails_with_the_loader_error(self):
        self.game = Game(stage=None)
        result = self.game.run()
        self.assertEqual(255, result.status, result.stdout)
        self.assertRegex(result.stdout, r"Error at zemble/core_lua\.cpp:\d+ - 0\n")
        self.assertIn("stage.lua", result.stdout)

    def test_ui_loop_error_logs_crash_asks_for_state_and_fails(self):
        self.game = Game(stage="""
            function UI_Loop() error("boom in loop") end
            function gcstep() end function render() end
            function fuckshit() print("asked for state") return "s" end
        """)
        result = self.game.run("--noreport")
        self.assertEqual(255, result.status, result.stdout)
        crash = result.stdout.index("Crash\n")
        self.assertLess(crash, result.stdout.index("boom in loop"))
        self.assertLess(result.stdout.index("boom in loop"), result.stdout.index("asked for state"))
        self.assertRegex(result.stdout, r"Error at zemble/core\.cpp:\d+ - 0\n")

    def test_missing_font_fails_check_test_and_bad_font_check_font(self):
        self.game = Game()
        import os
        os.unlink(self.game.path("Corvine.ttf"))
        result = self.game.run("--noreport")
        self.assertEqual(255, result.status)
        self.assertRegex(result.stdout, r"Error at zemble/core\.cpp:\d+ - test\n")
        self.game.write("Corvine.ttf", "not a font")
        result = self.game.run("--noreport")
        self.assertEqual(255, result.status)
        self.assertRegex(result.stdout, r"Error at zemble/core\.cpp:\d+ - font\n")


class ReloadKey(unittest.TestCase):
    def test_f12_restarts_the_scripts_keeping_the_state_string(self):
        with PrivateDisplay():
            game = Game(stage="""
                kept = kept or nil
                local count = 0
                function UI_Loop() end
                function gcstep() end function render() end function UI_Key() end
                function fuckshit() return "generation" .. (generation or 0) end
                function de_fuckshit(s)
                  generation = tonumber(s:match("%d+")) + 1
                  print("restarted with " .. s)
                  if generation >= 1 then TriggerExit() end
                end
            """)
            try:
                game.start()
                wid = game.window_id()
                time.sleep(0.5)
                subprocess.run(["xdotool", "windowfocus", "--sync", wid, "key", "F12"], check=True)
                result = game.finish(timeout=30)
                self.assertEqual(0, result.status, result.stdout)
                self.assertIn("restarted with generation0", result.stdout)
            finally:
                game.cleanup()


if __name__ == "__main__":
    unittest.main()
