"""ScreenshotTo: an upright 8-bit RGBA PNG of what the window shows, and its failures."""
import os
import time
import unittest

from harness import Game, PrivateDisplay, close_window
from images import GL_FFI, Png, png_bytes
from pixels import STEPS_LUA, capture_steps

RED, BLUE, GREEN = (255, 0, 0, 255), (0, 0, 255, 255), (0, 255, 0, 255)

# render paints the window's top half red and its bottom half blue, with one green
# square in the top-left corner, by scissored clears; `shoot` runs on the third pass.
PAINTING = GL_FFI + """
function render()
  GL.glEnable(GLC.SCISSOR_TEST)
  local function fill(x, y, w, h, r, g, b)
    GL.glScissor(x, y, w, h) GL.glClearColor(r, g, b, 1) GL.glClear(GLC.COLOR_BUFFER_BIT)
  end
  fill(0, 384, 1024, 384, 1, 0, 0)
  fill(0, 0, 1024, 384, 0, 0, 1)
  fill(0, 758, 10, 10, 0, 1, 0)
  GL.glDisable(GLC.SCISSOR_TEST)
  -- The scripts' pixel transfer settings change none of the pixels shown.
  GL.glPixelTransferf(GLC.RED_SCALE, 0.5)
end
local passes = 0
function UI_Loop()
  passes = passes + 1
  if passes == 3 then shoot() TriggerExit() end
end
function gcstep() end function UI_Key() end
function fuckshit() return "" end
"""


# A script's own pixel-pack buffer, which `gl` has none of.
PACK_BUFFER_FFI = """
ffi.cdef[[
void glGenBuffers(int n, unsigned int* buffers);
void glBindBuffer(unsigned int target, unsigned int buffer);
void glBufferData(unsigned int target, ptrdiff_t size, const void* data, unsigned int usage);
void glDrawBuffer(unsigned int mode);
void glFinish(void);
]]
GLC.PIXEL_PACK_BUFFER, GLC.PIXEL_PACK_BUFFER_BINDING, GLC.STREAM_READ = 0x88EB, 0x88ED, 0x88E1
GLC.BACK = 0x0405
"""

# Texture loads and texts, whose small blocks stay, with a screenshot each pass when the
# script's argument is "shoot"; after 20 passes it prints the size of glibc's main heap.
LOADS_AND_SHOTS = """
local platform, program, shoot = ...
local ffi = require("ffi")
ffi.cdef[[
struct glibc_mallinfo2 { size_t arena, ordblks, smblks, hblks, hblkhd, usmblks, fsmblks, uordblks, fordblks, keepcost; };
struct glibc_mallinfo2 mallinfo2(void);
]]
local kept, passes = {}, 0
function UI_Loop()
  passes = passes + 1
  kept[#kept + 1] = Texture("tile")
  kept[#kept + 1] = Text_Make("text " .. passes)
  if shoot == "shoot" then assert(ScreenshotTo("shot.png")) end
  if passes == 20 then
    print(string.format("heap: %d", tonumber(ffi.C.mallinfo2().arena)))
    TriggerExit()
  end
end
function gcstep() end function render() end function UI_Key() end
function fuckshit() return "" end function de_fuckshit() end
"""


class ScreenshotMemory(unittest.TestCase):
    def heap_after(self, *args):
        game = Game(stage=LOADS_AND_SHOTS)
        try:
            game.write("data/tile.png", png_bytes([[(x * 16, y * 16, 128, 255) for x in range(16)] for y in range(16)]),
                       "wb")
            result = game.run("--noreport", *args)
        finally:
            game.cleanup()
        self.assertEqual(0, result.status, result.stdout)
        heap = [int(l.split()[1]) for l in result.lines if l.startswith("heap: ")]
        self.assertEqual(1, len(heap), result.stdout)
        return heap[0]

    def test_shots_between_loads_leave_the_heap_as_large_as_the_loads_alone(self):
        # A pixel buffer made and freed by each shot is carved from the heap once the first
        # one's free has raised glibc's thresholds, and the loads' small blocks settle in
        # the room it leaves, so each later one needs fresh heap above them.
        growth = self.heap_after("shoot") - self.heap_after()
        self.assertLess(growth, 1024 * 768 * 4 // 3)


class Screenshots(unittest.TestCase):
    def setUp(self):
        self.game = None

    def tearDown(self):
        if self.game:
            self.game.cleanup()

    def run_shooting(self, shoot):
        self.game = Game(stage=PAINTING + "function shoot()\n" + shoot + "\nend\n")
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        return result

    def test_writes_the_shown_frame_upright_as_rgba(self):
        # A changed pack state of the scripts must not disturb the read-back.
        result = self.run_shooting("""
            GL.glPixelStorei(GLC.PACK_ALIGNMENT, 8) GL.glPixelStorei(GLC.PACK_ROW_LENGTH, 1500)
            print("shot", ScreenshotTo("shot.png"), gl_int(GLC.READ_BUFFER) == GLC.FRONT)
        """)
        self.assertIn("screeny 1024x768\n", result.stdout)
        self.assertIn("shot\ttrue\ttrue\n", result.stdout)
        with open(self.game.path("shot.png"), "rb") as f:
            png = Png(f.read())
        self.assertEqual(["IHDR", "IDAT", "IEND"], sorted(set(png.chunks), key=png.chunks.index))
        self.assertEqual((1024, 768, 8, 6, 0), (png.width, png.height, png.depth, png.colour_type, png.interlace))
        for (x, y), colour in [((0, 0), GREEN), ((9, 9), GREEN), ((10, 0), RED), ((1023, 383), RED),
                               ((0, 384), BLUE), ((1023, 767), BLUE)]:
            with self.subTest(x=x, y=y):
                self.assertEqual(colour, png.pixel(x, y))

    def test_failures_return_false_and_later_calls_still_work(self):
        self.game = None
        result = self.run_shooting("""
            print("missing dir", ScreenshotTo("no/such/dir/shot.png"))
            print("empty path", ScreenshotTo(""))
            print("zero byte", ScreenshotTo("zero\\0byte.png"))
            print("full disk", ScreenshotTo("/dev/full"))
            print("after", ScreenshotTo("old.png"))
        """)
        self.assertIn("missing dir\tfalse\nempty path\tfalse\nzero byte\tfalse\nscreeny 1024x768\nfull disk\tfalse\n"
                      "screeny 1024x768\nafter\ttrue\n", result.stdout)
        self.assertFalse(os.path.exists(self.game.path("zero")))
        with open(self.game.path("old.png"), "rb") as f:
            self.assertEqual(RED, Png(f.read()).pixel(500, 100))

    def test_existing_file_is_replaced(self):
        self.game = Game()
        self.game.write("old.png", "previous contents " * 100000)
        self.game.write("data/stage.lua", PAINTING + "function shoot() print('shot', ScreenshotTo('old.png')) end")
        result = self.game.run()
        self.assertIn("shot\ttrue\n", result.stdout)
        with open(self.game.path("old.png"), "rb") as f:
            data = f.read()
        self.assertEqual(BLUE, Png(data).pixel(0, 767))
        self.assertNotIn(b"previous contents", data)

    def test_inside_a_primitive_only_a_list_being_compiled_gets_its_shot(self):
        # (the primitive, the calls that open it and end it, whether the shot is taken, the
        # script's error after the end: the shot's own check leaves none where OpenGL need not
        # be asked); `begins` is a list that opens a primitive and leaves it open.
        cases = [
            ("begin", 'gl.Begin("TRIANGLES") gl.Vertex(0, 0)', "gl.End()", False, "NO_ERROR"),
            ("called list", "gl.CallList(begins)", "gl.End()", False, None),
            ("compiled and executed", 'gl.NewList(compiled:get(), "COMPILE_AND_EXECUTE") gl.Begin("TRIANGLES") '
             "gl.Vertex(0, 0) gl.Vertex(1, 0)", "gl.End() gl.EndList()", True, "NO_ERROR"),
        ]
        shoot = """
            lists = {GlListID(), GlListID()}
            begins, compiled = lists[1]:get(), lists[2]
            gl.NewList(begins, "COMPILE") gl.Begin("TRIANGLES") gl.Vertex(0, 0) gl.Vertex(1, 0) gl.EndList()
        """
        for name, opens, ends, _, _ in cases:
            shoot += '%s print("%s", ScreenshotTo("%s.png")) %s print("%s error", gl.GetError())\n' % (
                opens, name, name.replace(" ", "_"), ends, name)
        # A file that exists stays as it was, and the primitive's end ends the refusal.
        shoot += """
            gl.Begin("TRIANGLES") print("existing file", ScreenshotTo("old.png")) gl.End()
            print("after the end", ScreenshotTo("after.png"))
        """
        self.game = Game()
        self.game.write("old.png", "previous contents")
        self.game.write("data/stage.lua", PAINTING + "function shoot()\n" + shoot + "\nend\n")
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        refused = "screenshot to %s not taken: OpenGL reads no pixels inside a primitive (between Begin and End)\n"
        for name, _, _, shot, error in cases:
            with self.subTest(name):
                path = name.replace(" ", "_") + ".png"
                if error:
                    self.assertIn("%s error\t%s\n" % (name, error), result.stdout)
                if shot:
                    self.assertIn("screeny 1024x768\n%s\ttrue\n" % name, result.stdout)
                    with open(self.game.path(path), "rb") as f:
                        self.assertEqual(RED, Png(f.read()).pixel(500, 100))
                else:
                    self.assertIn(refused % path + "%s\tfalse\n" % name, result.stdout)
                    self.assertFalse(os.path.exists(self.game.path(path)))
        self.assertIn(refused % "old.png" + "existing file\tfalse\nscreeny 1024x768\nafter the end\ttrue\n",
                      result.stdout)
        with open(self.game.path("old.png")) as f:
            self.assertEqual("previous contents", f.read())

    def test_a_shot_while_a_list_is_compiled_puts_no_call_into_it(self):
        # Each case compiles a list around a shot with the read buffer set to BACK, then
        # calls the list twice: the shot must leave the read buffer and the list as the
        # script made them. At load time no shown frame is kept yet, so that shot has no
        # picture to give.
        cases = [
            ("compile", "COMPILE", "", True),
            ("compile inside begin", "COMPILE", 'gl.Begin("TRIANGLES") gl.Vertex(0, 0)', True),
            ("compile and execute", "COMPILE_AND_EXECUTE", "", True),
            ("at load time", "COMPILE", "", False),
        ]
        stage = PAINTING + """
            BACK = 0x0405
            lists = {}
            function shoot_in_list(name, mode, opens)
              local list = GlListID() lists[#lists + 1] = list
              gl.ReadBuffer("BACK")
              gl.NewList(list:get(), mode)
              if opens ~= "" then loadstring(opens)() end
              local shot = ScreenshotTo(name:gsub(" ", "_") .. ".png")
              if opens ~= "" then gl.End() end
              gl.EndList()
              local compiled = gl_int(GLC.READ_BUFFER)
              gl.CallList(list:get()) gl.CallList(list:get())
              print(name, shot, compiled == BACK, gl_int(GLC.READ_BUFFER) == BACK, gl.GetError())
            end
        """
        calls = {True: "", False: ""}  # by whether they run on the shooting pass
        for name, mode, opens, in_frame in cases:
            calls[in_frame] += "shoot_in_list(%r, %r, %r)\n" % (name, mode, opens)
        stage += calls[False] + "function shoot()\n" + calls[True] + "end\n"
        self.game = Game(stage=stage)
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        for name, _, _, shot in cases:
            with self.subTest(name):
                path = name.replace(" ", "_") + ".png"
                self.assertIn("%s\t%s\ttrue\ttrue\tNO_ERROR\n" % (name, str(shot).lower()), result.stdout)
                if shot:
                    with open(self.game.path(path), "rb") as f:
                        self.assertEqual(RED, Png(f.read()).pixel(500, 100))
                else:
                    self.assertIn("screenshot to %s not taken: no shown frame is kept yet, and the front buffer "
                                  "cannot be read while a display list is compiled\n" % path, result.stdout)
                    self.assertFalse(os.path.exists(self.game.path(path)))

    def test_a_shot_in_a_called_lists_primitive_while_a_list_is_compiled_and_executed(self):
        # `begins` opens a primitive and leaves it open; `outer` calls it. After three
        # shots refused inside primitives, a list compiled and executed calls `begins` and
        # shoots inside the primitive it opened: the shot gives the frame or, when OpenGL
        # refuses the read there, no picture and no file.
        self.game = Game(stage=PAINTING + """
            local lists = {GlListID(), GlListID(), GlListID()}
            local begins, outer, ce = lists[1]:get(), lists[2]:get(), lists[3]:get()
            gl.NewList(begins, "COMPILE") gl.Begin("TRIANGLES") gl.Vertex(0, 0) gl.Vertex(1, 0) gl.EndList()
            gl.NewList(outer, "COMPILE") gl.CallList(begins) gl.EndList()
            function shoot()
              gl.Begin("TRIANGLES") ScreenshotTo("begin.png") gl.End()
              gl.CallList(begins) ScreenshotTo("called.png") gl.End()
              gl.CallList(outer) ScreenshotTo("outer.png") gl.End()
              gl.NewList(ce, "COMPILE_AND_EXECUTE") gl.CallList(begins) print("ce call", ScreenshotTo("ce_call.png"))
              gl.End() gl.EndList()
            end
        """)
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        if "ce call\ttrue\n" in result.stdout:
            with open(self.game.path("ce_call.png"), "rb") as f:
                png = Png(f.read())
            self.assertEqual((RED, BLUE), (png.pixel(500, 100), png.pixel(500, 700)))
        else:
            self.assertIn("screenshot to ce_call.png not taken: OpenGL refused to read back the shown frame here\n"
                          "ce call\tfalse\n", result.stdout)
            self.assertFalse(os.path.exists(self.game.path("ce_call.png")))

    def test_a_scripts_pack_buffer_stays_bound_and_takes_no_pixels(self):
        # The script binds a pack buffer of its own (16 bytes, far too small for a frame)
        # through ffi. Before the first swap the shot reads the front buffer, painted green
        # here; later it reads the kept frame. Each case gives (shot, the binding is still
        # the script's, the error after); the frame's own copy at the swap in between must
        # leave the binding too, also with the client attribute stack full.
        self.game = Game(stage=PAINTING + PACK_BUFFER_FFI + """
            local buffer = ffi.new("unsigned int[1]")
            GL.glGenBuffers(1, buffer)
            GL.glBindBuffer(GLC.PIXEL_PACK_BUFFER, buffer[0])
            GL.glBufferData(GLC.PIXEL_PACK_BUFFER, 16, nil, GLC.STREAM_READ)
            for i = 1, 16 do gl.PushClientAttrib("CLIENT_ALL_ATTRIB_BITS") end
            local function shot(name)
              local taken = ScreenshotTo(name .. ".png")
              print(name, taken, gl_int(GLC.PIXEL_PACK_BUFFER_BINDING) == buffer[0], gl.GetError())
            end
            GL.glDrawBuffer(GLC.FRONT) GL.glClearColor(0, 1, 0, 1) GL.glClear(GLC.COLOR_BUFFER_BIT)
            GL.glFinish() GL.glDrawBuffer(GLC.BACK)
            shot("before the first swap")
            function shoot()
              print("after a swap", gl_int(GLC.PIXEL_PACK_BUFFER_BINDING) == buffer[0])
              shot("kept frame")
            end
        """)
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        for name, colour in (("before the first swap", GREEN), ("kept frame", RED)):
            with self.subTest(name):
                self.assertIn("%s\ttrue\ttrue\tNO_ERROR\n" % name, result.stdout)
                with open(self.game.path(name + ".png"), "rb") as f:
                    self.assertEqual(colour, Png(f.read()).pixel(500, 100))
        self.assertIn("after a swap\ttrue\n", result.stdout)

    def test_every_pixel_is_opaque_as_the_window_shows_it(self):
        # A half-opaque fader over the painting leaves alpha 191 in the frame's alpha
        # channel; the window shows it opaque, and the file must hold the same pixels.
        self.game = Game(stage=STEPS_LUA + PAINTING.split("local passes")[0] + """
            local fader
            run_steps {
              function() fader = Fader_Make() fader:SetOpacity(0.5) fader:SetLayer(1) end,
              function() print("shot", ScreenshotTo("shot.png")) end,
            }
        """)
        with PrivateDisplay():  # no other test's window covers this one
            (shown, _), result = capture_steps(self.game, 2)
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("shot\ttrue\n", result.stdout)
        with open(self.game.path("shot.png"), "rb") as f:
            png = Png(f.read())
        self.assertEqual((shown.width, shown.height), (png.width, png.height))
        self.assertEqual((127, 0, 0), shown.at(500, 100))  # the fader dims what the painting shows
        for y, row in enumerate(png.rows):
            if set(row[3::4]) != {255} or any(row[c::4] != shown.rgb[y * png.width * 3 + c:(y + 1) * png.width * 3:3]
                                              for c in range(3)):
                x = next(x for x in range(png.width) if png.pixel(x, y)[3] != 255 or png.pixel(x, y)[:3] !=
                         shown.at(x, y))
                self.fail("pixel %d, %d: the file holds %s, the window shows %s" % (x, y, png.pixel(x, y),
                                                                                  shown.at(x, y)))

    def test_no_screenshot_once_the_desktop_closed_the_window(self):
        # Each pass shoots from UI_Loop and gcstep and removes the files again; the pass in
        # which the desktop closes the window still runs both, with no window left.
        stage = """
            function render() end function UI_Key() end function fuckshit() return "" end
            local function shoot(name)
              local shot = ScreenshotTo(name)
              if shot then os.remove(name) else print(name, shot) end
            end
            function UI_Loop() shoot("loop.png") end
            function gcstep() shoot("gc.png") end
        """
        self.game = Game(stage=stage)
        self.game.start()
        wid = self.game.window_id()
        time.sleep(0.5)
        close_window(wid)
        result = self.game.finish(timeout=30)
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("loop.png\tfalse\ngc.png\tfalse\n", result.stdout)
        self.assertFalse(os.path.exists(self.game.path("loop.png")))
        self.assertFalse(os.path.exists(self.game.path("gc.png")))


if __name__ == "__main__":
    unittest.main()
