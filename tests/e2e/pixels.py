"""Pixels of a running game's window, captured from the X server, and a small protocol of
marker files through which a test and its fixture script take turns.

The script side (STEPS_LUA) runs a list of steps: each sets up a scene, lets it draw for
a few passes, writes "ready<n>" and waits for the test's "go<n>" before the next step;
after the last one it exits.
"""
import os
import subprocess
import time

STEPS_LUA = """
local function exists(name) local f = io.open(name) if f then f:close() return true end return false end
local function touch(name) local f = io.open(name, "w") f:close() end
local step, passes = 0, 0
function run_steps(steps)
  function UI_Loop(dt)
    if step == 0 or exists("go" .. step) then
      step = step + 1
      if step > #steps then TriggerExit() return end
      steps[step]()
      passes = 0
    end
    passes = passes + 1
    if passes == 4 then touch("ready" .. step) end
  end
end
function gcstep() end
function render() end
function UI_Key() end
function fuckshit() return "" end
function de_fuckshit() end
"""


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def at(self, x, y):
        """(r, g, b) at pixel x, y from the top-left corner."""
        i = (int(y) * self.width + int(x)) * 3
        return tuple(self.rgb[i:i + 3])

    def rel(self, x, y):
        """(r, g, b) at a relative position, 0 to 1 across and down."""
        return self.at(min(int(x * self.width), self.width - 1), min(int(y * self.height), self.height - 1))

    def brightest(self, x1, y1, x2, y2):
        best = [0, 0, 0]
        for y in range(max(0, int(y1)), min(self.height, int(y2))):
            row = self.rgb[(y * self.width + max(0, int(x1))) * 3:(y * self.width + min(self.width, int(x2))) * 3]
            for c in range(3):
                best[c] = max(best[c], max(row[c::3], default=0))
        return tuple(best)

    def lit(self, x1, y1, x2, y2):
        return max(self.brightest(x1, y1, x2, y2)) > 0


def capture(window_id):
    """The window's contents as the X server shows them."""
    ppm = subprocess.run(["import", "-window", window_id, "-depth", "8", "ppm:-"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
    # Binary PPM: "P6", width, height, maximum, each followed by one whitespace byte.
    fields, pos = [], 0
    while len(fields) < 4:
        while ppm[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    return Picture(width, height, ppm[pos + 1:pos + 1 + width * height * 3])


def wait_for_file(game, name):
    """Waits for the running game to write `name`, as long as it runs (a game that never
    writes it is ended by the test's own time limit)."""
    while not os.path.exists(game.path(name)):
        if game.process.poll() is not None:
            raise AssertionError("the game ended before %s: %s" % (name, game.finish().stdout))
        time.sleep(0.05)


def capture_steps(game, count, env=None):
    """Starts the game (with `env` added to its environment), captures each of its `count`
    steps and lets it finish."""
    game.start(env=env)
    window = game.window_id()
    pictures = []
    for step in range(1, count + 1):
        wait_for_file(game, "ready%d" % step)
        pictures.append(capture(window))
        game.write("go%d" % step, "")
    return pictures, game.finish()
