"""The performance bar on screen, script timing scopes, and their failures."""
import unittest

from harness import Game, PrivateDisplay
from pixels import STEPS_LUA, capture, wait_for_file

# Busy-waits a number of milliseconds of wall time. (os.clock counts the process's CPU
# time, to which the renderer's own threads add: it would end the wait early.)
BUSY = """
local ffi = require("ffi")
ffi.cdef[[
struct busy_timespec { long tv_sec; long tv_nsec; };
int clock_gettime(int clock, struct busy_timespec* now);
]]
local function wall()
  local now = ffi.new("struct busy_timespec")
  ffi.C.clock_gettime(1, now)  -- CLOCK_MONOTONIC
  return tonumber(now.tv_sec) + tonumber(now.tv_nsec) / 1e9
end
local function busy(ms)
  local t = wall() + ms / 1000
  while wall() < t do end
end
"""

MARK_Y = 0.862  # inside the white strip from 6/7 to 6/7 + 0.009


class PerfbarOnScreen(unittest.TestCase):
    def tearDown(self):
        self.game.cleanup()

    def test_bar_columns_and_mark(self):
        # Where a frame's bars fall depends on how long the frame's other work took, so
        # each step is captured several times and judged by what every capture shows.
        self.game = Game(stage=STEPS_LUA + BUSY + r"""
            local loop
            run_steps {
              function()
                Perfbar_Set(true)
                loop = UI_Loop
                function UI_Loop(dt) loop(dt) busy(16.7) end
              end,
              function()
                UI_Loop = loop
                function render()
                  local scope = Perfbar_Init(1, 1, 0)
                  busy(20)
                  scope:Destroy()
                end
              end,
              function() Perfbar_Set(false) end,
            }
        """)
        with PrivateDisplay():
            self.game.start()
            window = self.game.window_id()
            shots = []
            for step in (1, 2, 3):
                wait_for_file(self.game, "ready%d" % step)
                shots.append([capture(window) for _ in range(4)])
                self.game.write("go%d" % step, "")
            result = self.game.finish()
        self.assertEqual(0, result.status, result.stdout)
        long_loop, nested, hidden = shots
        blue = (0, 0, 128)
        # UI_Loop's scope, blue at depth 0, in x 0.981-0.99: at least 16.7 ms long, so 6/7
        # of the height, unless it runs past the bottom edge (or, in a frame slowed down
        # before UI_Loop began, lies wholly below it).
        with_bar = [p for p in long_loop if blue in [p.at(0.985 * 1024, y) for y in range(768)]]
        self.assertTrue(with_bar)
        for picture in with_bar:
            column = [picture.at(0.985 * 1024, y) for y in range(768)]
            top = column.index(blue)
            bottom = max(y for y in range(768) if column[y] == blue)
            self.assertTrue(bottom == 767 or bottom - top >= 6 / 7 * 768 - 3, (top, bottom))
            middle = (top + bottom) // 2
            self.assertNotEqual(blue, picture.rel(0.979, middle / 768))
            self.assertNotEqual(blue, picture.rel(0.991, middle / 768))
        for picture in long_loop:
            self.assertFalse(picture.lit(0, 0, 0.98 * 1024, 768))
            # The white mark at 6/7 from 0.98 to the right edge.
            for x in (0.982, 0.999):
                self.assertEqual((255, 255, 255), picture.rel(x, MARK_Y), x)
        # A scope opened inside render is one level deeper, in x 0.971-0.98.
        yellow = [p.rel(0.975, y / 100) for p in nested for y in range(100)]
        self.assertIn((255, 255, 0), yellow)
        for picture in nested:
            self.assertFalse(picture.lit(0, 0, 0.969 * 1024, 768))
            # The mark then reaches from 0.97 to the right edge.
            for x in (0.972, 0.985, 0.999):
                self.assertEqual((255, 255, 255), picture.rel(x, MARK_Y), x)
        for picture in hidden:
            self.assertFalse(picture.lit(0, 0, 1024, 768))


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
