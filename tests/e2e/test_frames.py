"""Texts, faders, depth order and the UI layer, seen in the real window's pixels."""
import os
import subprocess
import time
import unittest

from harness import HELD_CLOCK_ENV, HELD_CLOCK_LUA, ROOT, Game, PrivateDisplay
from images import Png, png_bytes
from pixels import STEPS_LUA, capture, capture_steps

BLOCKS = r"\226\150\136\226\150\136\226\150\136"  # three full blocks, solid pixels in Lua escapes
CENTRE = (512, 384)


# What render leaves behind once, by state: without the frame-state reset putting back what
# the framework draws with, every later frame stays blank on screen and in screenshots.
LEFT_BEHIND = [
    ("a primitive left open, the bar off", 'gl.Begin("QUADS") gl.Vertex(0, 0)'),
    ("draw buffer NONE", 'gl.DrawBuffer("NONE")'),
    ("draw buffer FRONT", 'gl.DrawBuffer("FRONT")'),
    ("render mode SELECT", 'gl.SelectBuffer(64) gl.RenderMode("SELECT")'),
    ("render mode FEEDBACK", 'gl.FeedbackBuffer(64, "3D") gl.RenderMode("FEEDBACK")'),
]


class FramesOnScreen(unittest.TestCase):
    def run_steps(self, steps_lua, count, images=None, env=None):
        self.game = Game(stage=STEPS_LUA + steps_lua)
        for name, pixels in (images or {}).items():
            self.game.write(name, png_bytes(pixels), mode="wb")
        with PrivateDisplay():
            pictures, result = capture_steps(self.game, count, env)
        self.assertEqual(0, result.status, result.stdout)
        return pictures, result

    def tearDown(self):
        self.game.cleanup()

    def test_text_is_white_and_placed_in_the_virtual_space(self):
        (centred, corner, tagged), _ = self.run_steps(r"""
            local t
            run_steps {
              function() t = Text_Make("%s") t:Move(320, 240) end,
              function() t:Move(640, 0) end,
              function() t:Move(320, 240) t:SetText("%s\1Cff0000ff\1%s") end,
            }
        """ % (BLOCKS, BLOCKS, BLOCKS), 3)
        self.assertEqual((255, 255, 255), centred.at(*CENTRE))
        self.assertFalse(centred.lit(0, 0, 1024, 300))
        # Centred on the top-right corner: only its lower-left quarter shows.
        self.assertEqual((255, 255, 255), corner.at(1020, 4))
        self.assertFalse(corner.lit(0, 30, 1024, 768))
        self.assertFalse(corner.lit(0, 0, 960, 768))
        # The tag turns what follows it red; what comes before stays white.
        self.assertEqual((255, 255, 255), tagged.at(CENTRE[0] - 30, CENTRE[1]))
        self.assertEqual((255, 0, 0), tagged.at(CENTRE[0] + 30, CENTRE[1]))

    def test_fader_blacks_out_at_one_and_halves_at_half(self):
        (clear, black, half), _ = self.run_steps(r"""
            local t, f
            run_steps {
              function() t = Text_Make("%s") f = Fader_Make() f:SetLayer(1) end,
              function() f:SetOpacity(1) end,
              function() f:SetOpacity(0.5) end,
            }
        """ % BLOCKS, 3)
        self.assertEqual((255, 255, 255), clear.at(*CENTRE))
        self.assertFalse(black.lit(0, 0, 1024, 768))
        for channel in half.at(*CENTRE):
            self.assertAlmostEqual(128, channel, delta=2)

    def test_set_layer_decides_which_frame_is_on_top(self):
        (red_on_top, green_on_top, below_zero), _ = self.run_steps(r"""
            local red, green
            run_steps {
              function()
                red = Text_Make("\1Cff0000ff\1%s") green = Text_Make("\1C00ff00ff\1%s")
                red:SetLayer(2) green:SetLayer(1)
              end,
              function() green:SetLayer(3) end,
              function() green:SetLayer(-100) red:SetLayer(-5) end,
            }
        """ % (BLOCKS, BLOCKS), 3)
        self.assertEqual((255, 0, 0), red_on_top.at(*CENTRE))
        self.assertEqual((0, 255, 0), green_on_top.at(*CENTRE))
        self.assertEqual((255, 0, 0), below_zero.at(*CENTRE))

    def test_collected_text_is_obliterated_and_its_pixels_go(self):
        (shown, gone), result = self.run_steps(r"""
            local t
            run_steps {
              function() t = Text_Make("%s") end,
              function() t = nil collectgarbage("collect") print("collected") end,
            }
        """ % BLOCKS, 2)
        self.assertTrue(shown.lit(0, 0, 1024, 768))
        self.assertFalse(gone.lit(0, 0, 1024, 768))
        self.assertIn("Obliterating text\ncollected\n", result.stdout)

    def test_text_frames_draw_when_the_script_renders_them(self):
        (picture,), result = self.run_steps(r"""
            local tf, ff
            run_steps {
              function()
                tf = TextFrame_Make("%s")
                tf:SetPosition(100, 100, 0, 0, 1024, 768)
                Text_SetColor(tf, 1, 0, 0, 1)
                ff = FancyTextFrame_Make("\1C0000ffff\1%s")
                ff:SetPosition(100, 300, 0, 0, 1024, 768)
                print("size", tf:GetWidth() > 20, tf:GetHeight() > 20, tf:GetText() == "%s")
                print("fancy colour", pcall(Text_SetColor, ff, 1, 1, 1, 1))
                print("text colour", pcall(Text_SetColor, Text_Make("x"), 1, 1, 1, 1))
                print("no Color class", pcall(function() tf:SetColor(1) end))
                Text_SetColor(nil, 1, 1, 1, 1)
                function render() tf:Render() ff:Render() end
              end,
            }
        """ % (BLOCKS, BLOCKS, BLOCKS), 1)
        self.assertEqual((255, 0, 0), picture.at(105, 110))
        self.assertEqual((0, 0, 255), picture.at(105, 310))
        self.assertIn("size\ttrue\ttrue\ttrue", result.stdout)
        self.assertIn("fancy colour\tfalse\tNo matching overload", result.stdout)
        self.assertIn("text colour\tfalse\tNo matching overload", result.stdout)
        self.assertIn("no Color class\tfalse\tNo matching overload", result.stdout)


    def test_set_position_beyond_the_int_range_or_not_a_number_draws_nothing(self):
        # Each step places one text frame by the script's numbers: whole parts in the int
        # range pass through; anything else must not wrap back into the window.
        places = ["100.75, 100", "2^32 + 100, 100", "100, 2^32 + 100", "-2^32 + 100, 100", "0/0, 100",
                  "1/0, 100", "100, -1/0"]
        steps = "".join("\n  function() tf:SetPosition(%s, 0, 0, 1024, 768) end," % place for place in places)
        pictures, _ = self.run_steps(r"""
            local tf = TextFrame_Make("%s")
            function render() tf:Render() end
            run_steps {%s
            }
        """ % (BLOCKS, steps), len(places))
        self.assertEqual((255, 255, 255), pictures[0].at(105, 110))
        for place, picture in zip(places[1:], pictures[1:]):
            self.assertFalse(picture.lit(0, 0, 1024, 768), place)

    def test_texts_faders_and_the_bar_look_the_same_whatever_state_render_leaves(self):
        # The game's clock moves only by the 8 ms that each UI_Loop takes: every frame's bar
        # shows UI_Loop's scope from the top of the window down to 8/16.7 of the mark.
        (clean, vandalised, next_frame), result = self.run_steps(HELD_CLOCK_LUA + r"""
            local function vandal()
              gl.MatrixMode("TEXTURE") gl.LoadIdentity() gl.Scale(7, 3, 1) gl.MatrixMode("MODELVIEW")
              gl.Enable("TEXTURE_GEN_S")
              gl.Enable("COLOR_LOGIC_OP") gl.LogicOp("XOR")
              gl.ColorMask(true, false, true, false)
            end
            local t, f, told
            run_steps {
              function()
                t = Text_Make("%s Mix") t:Move(320, 240)
                f = Fader_Make() f:SetOpacity(0.5) f:SetLayer(1)
                Perfbar_Set(true)
              end,
              function() render = vandal end,
              function()
                render = function()
                  if told then return end
                  told = true
                  local m = {gl.Get("TEXTURE_MATRIX")}
                  print("texture matrix kept", m[1], m[6], m[11])
                end
              end,
            }
            local steps_loop = UI_Loop
            function UI_Loop(dt) steps_loop(dt) ADVANCE(8000) end
        """ % BLOCKS, 3, env=HELD_CLOCK_ENV)
        self.assertIn("texture matrix kept\t7\t3\t1\n", result.stdout)
        self.assertTrue(clean.lit(300, 360, 720, 410), "the text shows")
        left_of_the_bar = int(0.96 * clean.width)

        def row(picture, y):
            return picture.rgb[y * clean.width * 3:(y * clean.width + left_of_the_bar) * 3]

        for picture in (vandalised, next_frame):
            differing = [y for y in range(clean.height) if row(picture, y) != row(clean, y)]
            self.assertEqual([], differing[:5], "rows that differ left of the timing bar")
            self.assertEqual((255, 255, 255), picture.rel(0.995, 0.862), "the timing bar's mark")
            self.assertEqual((0, 0, 128), picture.rel(0.985, 0.2), "the timing bar's first column")

    def test_a_primitive_draw_buffer_or_render_mode_left_by_render_blanks_no_later_frame(self):
        # A text is shown and shot; render leaves the state once, and a texture is made in the
        # same pass; then a new text with the same words is shown and shot. Both pictures must
        # match the clean ones, on screen and in the screenshot file.
        for name, leave in LEFT_BEHIND:
            with self.subTest(name):
                try:
                    (clean, _, after, _), result = self.run_steps(r"""
                        local t, left_now, left
                        run_steps {
                          function() t = Text_Make("%s Mix") end,
                          function()
                            print("shot clean", ScreenshotTo("clean.png"))
                            render = function()
                              if left then return end
                              left, left_now = true, true
                              %s
                            end
                          end,
                          function() t = nil collectgarbage("collect") t = Text_Make("%s Mix") end,
                          function() print("shot after", ScreenshotTo("after.png")) end,
                        }
                        local steps_loop = UI_Loop
                        function UI_Loop(dt)
                          steps_loop(dt)
                          if left_now then left_now = false print("texture", Texture("px"):GetWidth()) end
                        end
                    """ % (BLOCKS, leave, BLOCKS), 4, images={"data/px.png": [[(1, 2, 3, 255)] * 3]})
                    self.assertIn("texture\t3\n", result.stdout)
                    self.assertIn("shot clean\ttrue\n", result.stdout)
                    self.assertIn("shot after\ttrue\n", result.stdout)
                    self.assertTrue(clean.lit(300, 360, 720, 410), "the text shows")
                    with open(self.game.path("clean.png"), "rb") as f:
                        shot_clean = Png(f.read())
                    with open(self.game.path("after.png"), "rb") as f:
                        shot_after = Png(f.read())
                    self.assertEqual(255, max(shot_clean.rows[384][0::4]), "the clean screenshot shows the text")
                    differing = [y for y in range(shot_clean.height) if shot_clean.rows[y] != shot_after.rows[y]]
                    self.assertEqual((True, []), (clean.rgb == after.rgb, differing[:5]),
                                     "the window shows the new text as in the clean frame; rows of the screenshot "
                                     "that differ from the clean one")
                finally:
                    self.game.cleanup()

    def test_a_script_that_leaves_both_stacks_full_keeps_its_entries_and_texts_stay_in_place(self):
        # Every frame render leaves the attribute and model-view stacks full, their top entries
        # holding a line width of 3 and a model-view 100 px to the right of the current one,
        # and draws two text frames. The next frame's render finds its stacks as it left them,
        # whatever the frame drew.
        (picture,), result = self.run_steps(r"""
            local function fill()
              while gl.Get("ATTRIB_STACK_DEPTH") < 15 do gl.PushAttrib("ALL_ATTRIB_BITS") end
              gl.LineWidth(3) gl.PushAttrib("ALL_ATTRIB_BITS") gl.LineWidth(5)
              while gl.Get("MODELVIEW_STACK_DEPTH") < 31 do gl.PushMatrix() end
              gl.Translate(100, 0, 0) gl.PushMatrix() gl.Translate(-100, 0, 0)
            end
            local left, right, filled, told
            run_steps {
              function()
                left, right = TextFrame_Make("%s"), TextFrame_Make("%s")
                left:SetPosition(200, 300, 0, 0, 1024, 768)
                right:SetPosition(600, 300, 0, 0, 1024, 768)
                render = function()
                  if filled and not told then
                    told = true
                    local depths = {gl.Get("ATTRIB_STACK_DEPTH"), gl.Get("MODELVIEW_STACK_DEPTH")}
                    local width = gl.Get("LINE_WIDTH")
                    gl.PopAttrib() gl.PopMatrix()
                    local m = {gl.Get("MODELVIEW_MATRIX")}
                    print("kept", depths[1], depths[2], width, gl.Get("LINE_WIDTH"), m[13])
                    gl.Translate(-m[13], 0, 0)
                  end
                  fill()
                  filled = true
                  left:Render() right:Render()
                end
              end,
            }
        """ % (BLOCKS, BLOCKS), 1)
        # The second text 400 px right of the first, as placed.
        lit = [x for x in range(picture.width) if picture.at(x, 310) == (255, 255, 255)]
        left, right = [x for x in lit if x < 500], [x for x in lit if x >= 500]
        self.assertTrue(left and right, "both texts show")
        self.assertEqual((left[0] + 400, left[-1] + 400), (right[0], right[-1]), "a text moved by the script's entry")
        self.assertIn("kept\t16\t32\t5\t3\t100\n", result.stdout)


class ScriptStateAcrossFrames(unittest.TestCase):
    def test_a_colour_pushed_in_one_frame_comes_back_frames_later_after_texts_and_faders_drew(self):
        # Every frame sets opaque white for the frames it draws, and the text and the fader push
        # their own state on top of the script's entry while that white may still be held back.
        game = Game(stage="""
            local frame, text, fader = 0
            function UI_Loop()
              frame = frame + 1
              if frame == 1 then
                text = Text_Make("hi") fader = Fader_Make() fader:SetOpacity(0.5)
                gl.Color(0.25, 0.5, 0.75, 0.125) gl.PushAttrib("CURRENT_BIT")
              elseif frame == 4 then
                gl.PopAttrib()
                print("colour", unpack(gl.GetArray("CURRENT_COLOR")))
                TriggerExit()
              end
            end
            function gcstep() end function render() end function UI_Key() end
            function fuckshit() return "" end function de_fuckshit() end
        """)
        try:
            result = game.run()
        finally:
            game.cleanup()
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("colour\t0.25\t0.5\t0.75\t0.125\n", result.stdout)


class DemoGame(unittest.TestCase):
    def test_demo_fades_in_its_text_and_toggles_the_timing_bar_with_p(self):
        with open(os.path.join(ROOT, "data", "stage.lua")) as f:
            game = Game(stage=f.read())
        try:
            with PrivateDisplay():
                game.start("--noreport")
                wid = game.window_id()
                time.sleep(2.5)  # past the fade-in
                subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
                before = capture(wid)
                subprocess.run(["xdotool", "key", "p"], check=True)
                time.sleep(0.5)
                after = capture(wid)
                subprocess.run(["xdotool", "key", "Escape"], check=True)
                result = game.finish()
        finally:
            game.cleanup()
        self.assertEqual(0, result.status, result.stdout)
        self.assertEqual((255, 255, 255), before.brightest(400, 40, 624, 90), "the title")
        self.assertFalse(before.lit(0.97 * 1024, 0, 1024, 768), "no timing bar yet")
        self.assertEqual((255, 255, 255), after.rel(0.995, 0.862), "the timing bar's mark")


# Restarts itself once the test has pressed "g": holds F12 from the first state and lets
# go in the next one. Every state makes two texts and, after a restart, lists the types
# of the frame and timing-bar globals.
RESTART = """
generation = generation or 0
local passes = 0
kept_texts = { Text_Make("first"), Text_Make("second") }
function UI_Loop()
  passes = passes + 1
  if armed then armed = false os.execute("xdotool keydown F12 && sleep 0.3") end
  if generation > 0 and passes == 1 then os.execute("xdotool keyup F12 && sleep 0.3") end
  if generation > 0 and passes == 5 then
    print("globals", type(Text_Make), type(Fader_Make), type(Perfbar_Init), type(TextFrame_Make),
          type(FancyTextFrame_Make), type(Text_SetColor), type(Perfbar_Set))
    TriggerExit()
  end
end
function UI_Key(name, char, kind) if name == "g" and kind == "press" then armed = true end end
function gcstep() end function render() end
function fuckshit() print("asked generation " .. generation) return tostring(generation) end
function de_fuckshit(kept) generation = tonumber(kept) + 1 print("restarted as " .. generation) end
"""


class Restart(unittest.TestCase):
    def test_a_restart_obliterates_the_old_texts_and_registers_everything_again(self):
        game = Game(stage=RESTART)
        try:
            with PrivateDisplay():
                game.start("--noreport")
                wid = game.window_id()
                time.sleep(0.3)
                subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
                subprocess.run(["xdotool", "key", "g"], check=True)
                result = game.finish()
        finally:
            game.cleanup()
        self.assertEqual(0, result.status, result.stdout)
        first = result.stdout.index("asked generation 0\n")
        restarted = result.stdout.index("restarted as 1\n")
        closing = result.stdout[first:restarted]
        self.assertEqual(2, closing.count("Obliterating text\n"), closing)
        self.assertLess(closing.index("lua closing"), closing.index("Obliterating text"))
        self.assertLess(closing.rindex("Obliterating text"), closing.index("lua closed"))
        globals_line = [l for l in result.lines if l.startswith("globals")][-1]
        self.assertNotIn("nil", globals_line)


class RenderFailure(unittest.TestCase):
    def test_failing_render_logs_asks_for_state_and_exits_255(self):
        game = Game(stage="""
            function UI_Loop() end function gcstep() end
            function render() error("render went wrong") end
            function fuckshit() print("asked for state") return "" end
        """)
        try:
            result = game.run("--noreport")
        finally:
            game.cleanup()
        self.assertEqual(255, result.status, result.stdout)
        self.assertLess(result.stdout.index("render went wrong"), result.stdout.index("asked for state"))
        self.assertRegex(result.stdout, r"Error at zemble/core_frames\.cpp:\d+ - 0\n")
        self.assertNotIn("Crash\n", result.stdout)


if __name__ == "__main__":
    unittest.main()
