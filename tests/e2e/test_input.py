"""Real key presses and mouse moves sent to the window: UI_Key, the key and mouse queries,
their failures, and the reload key held for several frames."""
import os
import re
import subprocess
import time
import unittest

from harness import ROOT, Game, PrivateDisplay
from pixels import capture, wait_for_file
from test_perfbar import MARK_Y

# Logs every UI_Key call as "key name|char|kind" (control characters as \<byte>) and
# quits when the x key goes down.
LOG_KEYS = """
function show(v)
  if v == nil then return "nil" end
  if v:match("^%c$") then return "\\\\" .. v:byte() end
  return v
end
function UI_Key(name, char, kind)
  print("key " .. show(name) .. "|" .. show(char) .. "|" .. kind)
  if name == "x" then TriggerExit() end
end
function UI_Loop() end
function gcstep() end function render() end
function fuckshit() return "" end function de_fuckshit() end
"""


def xdotool(*args):
    subprocess.run(["xdotool"] + list(args), check=True)


class InteractiveGame(unittest.TestCase):
    """Runs one game on a display of its own; `play` sends it events once its window is focused."""

    def play(self, stage, send, timeout=30):
        with PrivateDisplay():
            game = self.game = Game(stage=stage)
            try:
                game.start("--noreport")
                wid = game.window_id()
                time.sleep(0.3)
                xdotool("windowfocus", "--sync", wid)
                send(wid)
                return game.finish(timeout=timeout)
            finally:
                game.cleanup()


class KeyEvents(InteractiveGame):
    def test_ui_key_gets_name_character_and_kind(self):
        def send(wid):
            xdotool("key", "a", "keydown", "Shift_L", "key", "a", "keyup", "Shift_L", "key", "comma", "F1", "Left", "Right", "Up", "Down", "Return", "Escape",
                    "Delete", "F2", "grave", "7")
            xdotool("mousemove", "--window", wid, "40", "50", "click", "1", "click", "3", "click", "2",
                    "click", "4", "click", "5")
            time.sleep(0.6)  # past the double-click time, so the next clicks start afresh
            xdotool("click", "--repeat", "2", "--delay", "60", "1")
            xdotool("key", "x")

        result = self.play(LOG_KEYS, send)
        self.assertEqual(0, result.status, result.stdout)
        calls = [l[4:] for l in result.lines if l.startswith("key ")]

        def pressed_and_released(name, char):
            return [name + "|" + char + "|press", name + "|" + char + "|release"]

        expected = (pressed_and_released("a", "a") + pressed_and_released("a", "A") +  # shift itself: no call
                    pressed_and_released("nil", ",") +  # F1: neither name nor character, no call
                    pressed_and_released("arrow_left", "nil") + pressed_and_released("arrow_right", "nil") +
                    pressed_and_released("arrow_up", "nil") + pressed_and_released("arrow_down", "nil") +
                    pressed_and_released("enter", "\\13") + pressed_and_released("escape", "nil") +
                    pressed_and_released("delete", "nil") + pressed_and_released("f2", "nil") +
                    pressed_and_released("`", "`") + pressed_and_released("7", "7") +
                    pressed_and_released("mouse_left", "nil") + pressed_and_released("mouse_right", "nil") +
                    pressed_and_released("mouse_middle", "nil") +
                    ["mouse_wheel_up|nil|press", "mouse_wheel_down|nil|press"] +
                    ["mouse_left|nil|press", "mouse_left|nil|release", "mouse_left|nil|press_double",
                     "mouse_left|nil|release"] +
                    ["x|x|press"])
        self.assertEqual(expected, calls[:len(expected)])

    def test_failing_ui_key_logs_its_error_asks_for_state_and_ends_255(self):
        stage = """
            function UI_Key(name) error("key handler broke on " .. tostring(name)) end
            function UI_Loop() end function gcstep() end function render() end
            function fuckshit() print("asked for state") return "s" end
        """
        result = self.play(stage, lambda wid: xdotool("key", "b"))
        self.assertEqual(255, result.status, result.stdout)
        broke = result.stdout.index("key handler broke on b")
        self.assertLess(broke, result.stdout.index("asked for state"))
        self.assertRegex(result.stdout[broke:], r"Error at zemble/core_input\.cpp:\d+ - 0\n")
        self.assertNotIn("Crash\n", result.stdout)


# Prints the answers of the queries whenever they change, and the number of frames in
# which each was true; quits on the x key. It marks what it has seen with a file of that
# name: "a held" once a was down in three frames, "shift", "mouse 123,234", "mouse 7,9".
QUERIES = """
local last, frames = nil, {}
local function count(what, yes) if yes then frames[what] = (frames[what] or 0) + 1 end return tostring(yes) end
local function mark(name, yes) if yes then local f = io.open(name, "w") f:close() end end
function UI_Loop()
  local now = table.concat({
    "a=" .. count("a", IsKeyDownFrame("a")), "apple=" .. count("apple", IsKeyDownFrame("apple")),
    "pressed=" .. count("pressed", WasKeyPressed_Frame("a")),
    "shift=" .. tostring(IsKeyDownFrame("shift")), "shift_left=" .. tostring(IsKeyDownFrame("shift_left")),
    "shift_right=" .. tostring(IsKeyDownFrame("shift_right")),
    "mouse=" .. GetMouseX() .. "," .. GetMouseY()}, " ")
  if now ~= last then
    print("now " .. now) last = now
    mark("shift", IsKeyDownFrame("shift"))
    mark("mouse " .. GetMouseX() .. "," .. GetMouseY(), true)
  end
  mark("a held", frames.a == 3)
end
function UI_Key(name, char, kind)
  if name == "x" and kind == "press" then
    print(string.format("frames a=%d apple=%d pressed=%d", frames.a or 0, frames.apple or 0, frames.pressed or 0))
    TriggerExit()
  end
end
function gcstep() end function render() end
function fuckshit() return "" end
ShowMouseCursor(false)
ShowMouseCursor(true)
"""


class KeyQueries(InteractiveGame):
    def test_queries_follow_held_keys_and_the_mouse(self):
        # Each change is sent once the game has seen the one before it.
        def send(wid):
            xdotool("keydown", "a")
            wait_for_file(self.game, "a held")
            xdotool("keyup", "a", "keydown", "Shift_L")
            wait_for_file(self.game, "shift")
            xdotool("keyup", "Shift_L", "mousemove", "--window", wid, "123", "234")
            wait_for_file(self.game, "mouse 123,234")
            xdotool("mousemove", "--window", wid, "7", "9")
            wait_for_file(self.game, "mouse 7,9")
            xdotool("key", "x")

        result = self.play(QUERIES, send)
        self.assertEqual(0, result.status, result.stdout)
        states = [l[4:] for l in result.lines if l.startswith("now ")]
        held_a = [s for s in states if "a=true" in s]
        self.assertTrue(held_a, result.stdout)
        for s in held_a:
            self.assertIn("apple=true", s)
        for s in states:
            shift = re.search(r"shift=(\w+) shift_left=(\w+) shift_right=(\w+)", s).groups()
            self.assertEqual(shift[0], shift[1], s)
            self.assertEqual("false", shift[2], s)
        self.assertTrue(any("shift=true" in s for s in states), result.stdout)
        self.assertTrue(any(s.endswith("mouse=123,234") for s in states), result.stdout)
        self.assertTrue(states[-1].endswith("mouse=7,9"), result.stdout)
        counts = re.search(r"frames a=(\d+) apple=(\d+) pressed=(\d+)", result.stdout).groups()
        a_frames, apple_frames, pressed_frames = map(int, counts)
        self.assertEqual(a_frames, apple_frames)
        self.assertGreater(a_frames, 1)  # held for many frames, pressed in one of them
        self.assertEqual(1, pressed_frames)

    def test_empty_key_name_fails_the_engine_check(self):
        game = Game(stage="""
            function UI_Loop() IsKeyDownFrame("") end
            function gcstep() end function render() end function fuckshit() end
        """)
        try:
            result = game.run("--noreport")
        finally:
            game.cleanup()
        self.assertEqual(255, result.status, result.stdout)
        self.assertRegex(result.stdout, r"Error at zemble/core_input\.cpp:\d+ - id\.size\(\) > 0\n")


# Logs the answers for "ctrl" and "enter" whenever they change, every press of either
# name, and the UI_Key calls for Return and keypad Enter; quits on the x key.
TWIN_KEYS = """
local last
function UI_Loop()
  local now = "ctrl=" .. tostring(IsKeyDownFrame("ctrl")) .. " enter=" .. tostring(IsKeyDownFrame("enter"))
  if now ~= last then print("now " .. now) last = now end
  for _, name in ipairs({"ctrl", "enter"}) do
    if WasKeyPressed_Frame(name) then print("pressed " .. name) end
  end
end
function UI_Key(name, char, kind)
  if name == "enter" then print("key enter|" .. tostring(char and char:byte()) .. "|" .. kind) end
  if name == "x" and kind == "press" then TriggerExit() end
end
function gcstep() end function render() end
function fuckshit() return "" end
"""

# X keycodes of the keys whose keysyms Xvfb's keymap may resolve to their left twins.
LEFT_CONTROL, RIGHT_CONTROL, KEYPAD_ENTER = "37", "105", "104"


class TwinKeys(InteractiveGame):
    def test_either_control_is_ctrl_and_keypad_enter_is_enter(self):
        def hold(*steps):
            for step in steps:
                xdotool(*step.split())
                time.sleep(0.3)

        def send(wid):
            hold("keydown " + LEFT_CONTROL, "keyup " + LEFT_CONTROL)
            hold("keydown " + RIGHT_CONTROL, "keyup " + RIGHT_CONTROL)
            # Overlapping: letting go of one Control while the other is held keeps "ctrl" down.
            hold("keydown " + LEFT_CONTROL, "keydown " + RIGHT_CONTROL, "keyup " + LEFT_CONTROL,
                 "keyup " + RIGHT_CONTROL)
            hold("keydown " + RIGHT_CONTROL, "keydown " + LEFT_CONTROL, "keyup " + RIGHT_CONTROL,
                 "keyup " + LEFT_CONTROL)
            hold("keydown " + KEYPAD_ENTER, "keyup " + KEYPAD_ENTER, "keydown Return", "keyup Return")
            xdotool("key", "x")

        result = self.play(TWIN_KEYS, send)
        self.assertEqual(0, result.status, result.stdout)
        events = [l for l in result.lines if l.startswith(("now ", "pressed ", "key "))]
        start = events.index("now ctrl=false enter=false")
        ctrl_held = ["now ctrl=true enter=false", "pressed ctrl", "now ctrl=false enter=false"]
        overlapping = ["now ctrl=true enter=false", "pressed ctrl", "pressed ctrl", "now ctrl=false enter=false"]
        enter = ["key enter|13|press", "now ctrl=false enter=true", "pressed enter", "key enter|13|release",
                 "now ctrl=false enter=false"]
        self.assertEqual(ctrl_held * 2 + overlapping * 2 + enter * 2, events[start + 1:], result.stdout)


# Holds F12 itself for exactly three frames: it presses the key in the frame after the
# test's "g", and lets go in the UI_Loop of the third state (the key state of that frame
# was already taken). Each state logs its generation and its passes.
RELOAD = """
generation = generation or 0
local passes = 0
function UI_Loop()
  passes = passes + 1
  print("pass of generation " .. generation)
  if armed then armed = false os.execute("xdotool keydown F12 && sleep 0.3") end
  if generation == 2 and passes == 1 then os.execute("xdotool keyup F12 && sleep 0.3") end
  if generation == 3 and passes == 3 then TriggerExit() end
end
function UI_Key(name, char, kind) if name == "g" and kind == "press" then armed = true end end
function gcstep() end function render() end
function fuckshit() print("asked generation " .. generation) return tostring(generation) end
function de_fuckshit(kept) generation = tonumber(kept) + 1 print("restarted as " .. generation) end
"""


# Appended to the demo: writes "p-shown" once two passes have run since P was handled, so
# the frame drawn after it is on the screen, and "reloaded" after a reload.
P_SHOWN = """
local function touch(name) io.open(name, "w"):close() end
local demo_key, demo_loop, demo_kept, passes_to_show = UI_Key, UI_Loop, de_fuckshit, 0
function UI_Key(name, char, kind)
  demo_key(name, char, kind)
  if name == "p" and kind == "press" then passes_to_show = 2 end
end
function UI_Loop(dt)
  demo_loop(dt)
  if passes_to_show > 0 then
    passes_to_show = passes_to_show - 1
    if passes_to_show == 0 then touch("p-shown") end
  end
end
function de_fuckshit(kept)
  demo_kept(kept)
  touch("reloaded")
end
"""


def demo_stage():
    with open(os.path.join(ROOT, "data", "stage.lua")) as f:
        return f.read()


class DemoGame(InteractiveGame):
    def test_escape_quits_the_demo(self):
        result = self.play(demo_stage(), lambda wid: xdotool("key", "Right", "Escape"))
        self.assertEqual(0, result.status, result.stdout)
        self.assertEqual("exiting", [l for l in result.lines if l][-1])

    def test_p_after_f12_switches_the_shown_bar_off(self):
        def bar_shown(wid):
            return capture(wid).rel(0.995, MARK_Y) == (255, 255, 255)

        with PrivateDisplay():
            game = Game(stage=demo_stage() + P_SHOWN)
            try:
                game.start("--noreport")
                wid = game.window_id()
                xdotool("windowfocus", "--sync", wid)
                xdotool("key", "p")
                wait_for_file(game, "p-shown")
                self.assertTrue(bar_shown(wid))
                os.remove(game.path("p-shown"))
                xdotool("key", "F12")
                wait_for_file(game, "reloaded")
                xdotool("key", "p")
                wait_for_file(game, "p-shown")
                self.assertFalse(bar_shown(wid))
                xdotool("key", "Escape")
                result = game.finish()
                self.assertEqual(0, result.status, result.stdout)
                self.assertIn("reloaded 1 times", result.lines)
            finally:
                game.cleanup()


class ReloadKeyHeld(InteractiveGame):
    def test_f12_held_three_frames_restarts_three_times(self):
        result = self.play(RELOAD, lambda wid: xdotool("key", "g"))
        self.assertEqual(0, result.status, result.stdout)
        restarts = [l for l in result.lines if l.startswith("restarted as ")]
        self.assertEqual(["restarted as 1", "restarted as 2", "restarted as 3"], restarts, result.stdout)
        # Each restart asked the old state first; one pass of each state ran between.
        tail = [l for l in result.lines if l.startswith(("pass of", "asked", "restarted"))]
        start = tail.index("asked generation 0")
        self.assertEqual(["asked generation 0", "restarted as 1", "pass of generation 1",
                          "asked generation 1", "restarted as 2", "pass of generation 2",
                          "asked generation 2", "restarted as 3", "pass of generation 3"],
                         tail[start:start + 9])


if __name__ == "__main__":
    unittest.main()
