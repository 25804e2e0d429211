"""The performance bar on screen, script timing scopes, and their failures."""
import unittest

from harness import HELD_CLOCK_ENV, HELD_CLOCK_LUA, Game, PrivateDisplay
from pixels import STEPS_LUA, capture, wait_for_file

MARK_Y = 0.862  # inside the white strip from 6/7 to 6/7 + 0.009


class PerfbarOnScreen(unittest.TestCase):
    def tearDown(self):
        self.game.cleanup()

    def test_bar_columns_and_mark(self):
        # The game's clock moves only where the script moves it, so each frame's bars lie
        # where the script's stretches put them.
        self.game = Game(stage=STEPS_LUA + HELD_CLOCK_LUA + r"""
            local loop
            run_steps {
              function()
                Perfbar_Set(true)
                loop = UI_Loop
                function UI_Loop(dt) loop(dt) ADVANCE(16700) end
              end,
              function()
                UI_Loop = loop
                function render()
                  local scope = Perfbar_Init(1, 1, 0)
                  ADVANCE(20000)
                  scope:Destroy()
                end
              end,
              function() Perfbar_Set(false) end,
            }
        """)
        with PrivateDisplay():
            self.game.start(env=HELD_CLOCK_ENV)
            window = self.game.window_id()
            shots = []
            for step in (1, 2, 3):
                wait_for_file(self.game, "ready%d" % step)
                shots.append(capture(window))
                self.game.write("go%d" % step, "")
            result = self.game.finish()
        self.assertEqual(0, result.status, result.stdout)
        long_loop, nested, hidden = shots
        blue = (0, 0, 128)
        # UI_Loop's scope of 16.7 ms, blue at depth 0 in x 0.981-0.99, from the top down
        # to 6/7 of the height, where the mark covers it.
        column = [long_loop.at(0.985 * 1024, y) for y in range(768)]
        top = column.index(blue)
        bottom = max(y for y in range(768) if column[y] == blue)
        self.assertEqual((0, 657), (top, bottom))
        self.assertNotEqual(blue, long_loop.rel(0.979, 0.5))
        self.assertNotEqual(blue, long_loop.rel(0.991, 0.5))
        self.assertFalse(long_loop.lit(0, 0, 0.98 * 1024, 768))
        # The white mark at 6/7 from 0.98 to the right edge.
        for x in (0.982, 0.999):
            self.assertEqual((255, 255, 255), long_loop.rel(x, MARK_Y), x)
        # A scope opened inside render is one level deeper, in x 0.971-0.98, beside
        # render's own scope of the same 20 ms at depth 0; both run past the bottom edge.
        self.assertEqual(((255, 255, 0), (128, 0, 0)), (nested.rel(0.975, 0.99), nested.rel(0.985, 0.99)))
        self.assertFalse(nested.lit(0, 0, 0.969 * 1024, 768))
        # The mark then reaches from 0.97 to the right edge.
        for x in (0.972, 0.985, 0.999):
            self.assertEqual((255, 255, 255), nested.rel(x, MARK_Y), x)
        self.assertFalse(hidden.lit(0, 0, 1024, 768))


class PerfbarScopeFailures(unittest.TestCase):
    def run_stage(self, stage):
        game = Game(stage=stage)
        try:
            return game.run("--noreport")
        finally:
            game.cleanup()

    def test_script_scope_failures_end_with_255(self):
        cases = [
            ("closed out of order", """
                function UI_Loop()
                  local outer, inner = Perfbar_Init(1, 0, 0), Perfbar_Init(0, 1, 0)
                  outer:Destroy()
                end""", "pstack.top().first == this"),
            # Opened by the start script, outside every engine scope.
            ("never closed", """
                keep = Perfbar_Init(1, 0, 0)
                function UI_Loop() end""", "pstack.empty()"),
            # Inside UI_Loop's own scope, which then closes first.
            ("left open inside UI_Loop", """
                function UI_Loop() keep = Perfbar_Init(1, 0, 0) end""", "pstack.top().first == this"),
            ("left open inside render", """
                function UI_Loop() end
                function render() keep = Perfbar_Init(1, 0, 0) end""", "pstack.top().first == this"),
        ]
        for name, loop, condition in cases:
            with self.subTest(name):
                result = self.run_stage(loop + """
                    function gcstep() end
                    if not render then function render() end end
                    function fuckshit() return "" end
                """)
                self.assertEqual(255, result.status, result.stdout)
                self.assertIn("Error at zemble/perfbar.cpp:", result.stdout)
                self.assertIn(" - " + condition + "\n", result.stdout)

    def test_destroy_twice_is_harmless_and_set_takes_only_booleans(self):
        result = self.run_stage("""
            local s = Perfbar_Init(0.2, 0.4, 0.6)
            s:Destroy() s:Destroy()
            print("number", pcall(Perfbar_Set, 1))
            print("nil", pcall(Perfbar_Set, nil))
            Perfbar_Set(true) Perfbar_Set(false)
            function UI_Loop() TriggerExit() end
            function gcstep() end function render() end function fuckshit() return "" end
        """)
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("number\tfalse\tNo matching overload found", result.stdout)
        self.assertIn("nil\tfalse\tNo matching overload found", result.stdout)


if __name__ == "__main__":
    unittest.main()
