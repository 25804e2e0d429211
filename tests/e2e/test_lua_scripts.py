"""The engine's random generator and print, and the tracebacks generic_wrap adds, end to end."""
import time
import unittest

from harness import Game, PrivateDisplay

DRAWS = """
local function draws(n)
  local t = {}
  for i = 1, n do t[i] = math.random(1000000000) end
  return table.concat(t, ",")
end
"""


def values(result, label):
    for line in result.lines:
        if line.startswith(label + " "):
            return line[len(label) + 1:].split(",")
    raise AssertionError("no line %r in:\n%s" % (label, result.stdout))


class RandomAcrossRunsAndRestarts(unittest.TestCase):
    def test_seeded_draws_repeat_in_every_run_and_go_on_across_a_restart(self):
        seeded = Game(stage=DRAWS + """
            math.randomseed(42)
            print("seeded " .. draws(3))
            function UI_Loop() TriggerExit() end
            function gcstep() end function render() end function fuckshit() end
        """)
        try:
            runs = [seeded.run() for _ in range(2)]
        finally:
            seeded.cleanup()
        for r in runs:
            self.assertEqual(0, r.status, r.stdout)
        self.assertEqual(values(runs[0], "seeded"), values(runs[1], "seeded"))

        with PrivateDisplay():
            game = Game(stage=DRAWS + """
                function UI_Loop()
                  if not restarted and not printed then
                    math.randomseed(42)
                    print("before " .. draws(3))
                    printed = true
                  end
                end
                function gcstep() end function render() end function UI_Key() end
                function fuckshit() return "restart" end
                function de_fuckshit()
                  restarted = true
                  print("continued " .. draws(3))
                  math.randomseed(42)
                  print("reseeded " .. draws(6))
                  TriggerExit()
                end
            """)
            try:
                game.start()
                game.window_id()
                time.sleep(0.5)
                game.press("F12")
                result = game.finish(timeout=30)
            finally:
                game.cleanup()
        self.assertEqual(0, result.status, result.stdout)
        before = values(result, "before")
        self.assertEqual(values(runs[0], "seeded"), before)
        # The restart neither reset nor reseeded the generator: its draws went on.
        self.assertEqual(before + values(result, "continued"), values(result, "reseeded"))


class ScriptFailureTraceback(unittest.TestCase):
    def test_a_failing_call_logs_the_error_with_an_annotated_traceback(self):
        game = Game(stage="""
            local ship = {__name = "Ship"}
            function ship:fly() error("engine out") end
            function UI_Loop() ship:fly() end
            function gcstep() end function render() end
            function fuckshit() print("kept", nil, true) return "" end
        """)
        try:
            result = game.run("--noreport")
        finally:
            game.cleanup()
        self.assertEqual(255, result.status, result.stdout)
        error = result.stdout.index("data/stage.lua:3: engine out\nstack traceback:\n")
        trace = result.stdout[error:].split("\n")
        self.assertIn("\tdata/stage.lua:3: in function 'fly' in frame (Ship)", trace)
        self.assertIn("\tdata/stage.lua:4: in function <data/stage.lua:4>", trace)
        self.assertLess(error, result.stdout.index("kept\tnil\ttrue\n"))


if __name__ == "__main__":
    unittest.main()
