"""Textures by name: the file search, the handle's sizes, pixels, text and drawing state."""
import os
import re
import signal
import sys
import time
import unittest

from harness import EndlessFileCase, Game, MEMORY_PROBE, close_window, feed_fifo, probed_memory, zeros_after
from images import GL_FFI, jpeg_bytes, png_bytes

END_SOON = """
function UI_Loop() TriggerExit() end
function gcstep() end function render() end function UI_Key() end
function fuckshit() return "" end
"""

# Three by two pixels, each of its own value; the decoder pads rows to four pixels.
PX = [[(1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12)], [(13, 14, 15, 16), (17, 18, 19, 20), (250, 251, 252, 253)]]


def solid(width, height, pixel=(10, 20, 30, 255)):
    return [[pixel] * width for _ in range(height)]


class TextureFiles(unittest.TestCase):
    def setUp(self):
        self.game = Game()

    def tearDown(self):
        self.game.cleanup()

    def png(self, name, width, height=1):
        self.game.write(name, png_bytes(solid(width, height)), mode="wb")

    def jpg(self, name, width, height=1):
        self.png(name + ".tmp.png", width, height)
        jpeg_bytes(self.game.path(name + ".tmp.png"), self.game.path(name))
        os.unlink(self.game.path(name + ".tmp.png"))

    def test_search_order_extension_appending_and_broken_files(self):
        # Each candidate file has its own width, so the width tells which one loaded.
        self.png("data/a.png", 1), self.jpg("data/a.jpg", 2), self.png("a.png", 3), self.jpg("a.jpg", 4)
        self.jpg("data/b.jpg", 2), self.png("b.png", 3)
        self.png("c.png", 3), self.jpg("c.jpg", 4)
        self.jpg("d.jpg", 4)
        self.png("data/f.png", 1), self.png("data/f.png.png", 5)
        # A truncated PNG is passed over for the next candidate; broken files alone give nil.
        valid = png_bytes(solid(6, 6))
        self.game.write("data/g.png", valid[:len(valid) // 2], mode="wb")
        self.png("g.png", 3)
        self.game.write("data/h.png", b"\x89PNG\r\n\x1a\n" + b"\0" * 40, mode="wb")
        self.jpg("h.jpg", 8, 8)
        with open(self.game.path("h.jpg"), "rb") as f:
            jpeg = f.read()
        self.game.write("h.jpg", jpeg[:len(jpeg) // 2], mode="wb")
        self.game.write("data/i.png", b"plain text, no image", mode="wb")
        self.game.write("data/stage.lua", """
            local function width(name) local t = Texture(name) return t and t:GetWidth() or "nil" end
            print("widths " .. table.concat({width("a"), width("b"), width("c"), width("d"), width("e"),
                                             width("f.png"), width("g"), width("h"), width("i")}, " "))
        """ + END_SOON)
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("widths 1 2 3 4 nil 5 3 nil nil\n", result.stdout)
        # Every call logs the working directory once: nine calls, plus the start-up's own line.
        self.assertEqual(9, result.lines.count(self.game.workdir))
        self.assertRegex(result.stdout, r"Cannot load image data/g\.png: .+")
        self.assertRegex(result.stdout, r"Cannot load image h\.jpg: .+")

    def test_a_texture_file_that_is_a_fifo_loads_as_the_same_bytes_in_a_file_do(self):
        # A PNG is read piece by piece; a JPEG is read whole after its first bytes told its kind.
        for name, width in (("p.png", 3), ("j.jpg", 5)):
            getattr(self, name[-3:])("files/" + name, width)
            with open(self.game.path("files/" + name), "rb") as f:
                feed_fifo(self.game.path("data/" + name), f.read())
        self.game.write("data/stage.lua", """
            local function width(name) local t = Texture(name) return t and t:GetWidth() or "nil" end
            print("widths " .. width("p") .. " " .. width("j"))
        """ + END_SOON)
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("widths 3 5\n", result.stdout)
        self.assertNotIn("Cannot load image", result.stdout)


# Writes to the path it is given a PNG whose header is followed by private chunks without end,
# which a PNG reader passes over one after another.
ENDLESS_PNG = r"""
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
out = open(sys.argv[1], "wb")
out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)))
filler = chunk(b"zzZz", bytes(1 << 20)) * 4
while True:
    out.write(filler)
"""

JPEG_HEAD = b"\xff\xd8\xff\xe0"


class EndlessTextureFiles(EndlessFileCase):
    STAGE = MEMORY_PROBE + """
        function UI_Loop()
          print("texture " .. tostring(Texture("t")))
          memory("loaded")
          TriggerExit()
        end
        function gcstep() end function render() end function UI_Key() end
        function fuckshit() return "" end
    """
    PROBE = "loaded"

    def test_a_file_that_never_ends_is_a_failed_load_within_the_bound(self):
        self.assertIn("texture nil\n", self.calibrate().stdout)
        cases = [
            ("FIFO: a JPEG's first bytes, then zeros without end", "data/t.jpg",
             lambda files, path: files.fifo(path, zeros_after("\\377\\330\\377\\340"))),
            ("FIFO: a PNG whose chunks never end, read piece by piece", "data/t.png",
             lambda files, path: files.fifo(path, [sys.executable, "-c", ENDLESS_PNG])),
            ("sparse JPEG of a terabyte", "data/t.jpg", lambda files, path: files.sparse(path, JPEG_HEAD)),
        ]
        for label, path, make in cases:
            with self.subTest(label):
                game = self.new_game()
                files = self.endless_files(game)
                make(files, path)
                # The last of the paths searched: the search goes on past the endless file.
                files.sparse("t.jpg", JPEG_HEAD)
                result, peak = self.run_bounded(game)
                self.assertEqual(0, result.status, result.stdout)
                self.assertIn("texture nil\n", result.stdout)
                self.assertEqual([path, "t.jpg"], self.refused(result), result.stdout)
                self.assertIn("Cannot load image %s: read error\n" % path, result.stdout)
                # At most the bound was held, and it is given back once the load has failed.
                self.assert_held_at_most_the_bound(peak)
                self.assertLess(probed_memory(result, "loaded")[1], self.normal_held + (64 << 20))
                files.cleanup()
                game.cleanup()


class TextureHandles(unittest.TestCase):
    def setUp(self):
        self.game = Game()
        self.game.write("data/px.png", png_bytes(PX), mode="wb")
        self.game.write("data/rgb.png", png_bytes([[(200, 201, 202)]], colour_type=2), mode="wb")
        self.game.write("data/grey.png", png_bytes([[(7,), (255,)]], colour_type=0), mode="wb")
        self.game.write("data/wide.png", png_bytes(solid(200, 100)), mode="wb")
        # Files whose gAMA or 16 bits a colour-managing decoder would change.
        self.game.write("data/linear.png", png_bytes([[(0,), (1,), (2,), (3,)]], colour_type=0, gamma=100000),
                        mode="wb")
        self.game.write("data/deep.png", png_bytes([[(0x8080,), (0xFFFF,)]], colour_type=0, depth=16), mode="wb")

    def tearDown(self):
        self.game.cleanup()

    def test_sizes_pixels_text_and_distinct_handles(self):
        self.game.write("data/stage.lua", GL_FFI + """
            local t = Texture("px")
            print("sizes", t:GetWidth(), t:GetHeight(), t:GetInternalWidth(), t:GetInternalHeight())
            print(string.format("pixels %08x %08x %08x", t:GetPixel(0, 0), t:GetPixel(2, 0), t:GetPixel(2, 1)))
            print(string.format("rgb %08x grey %x %x", Texture("rgb"):GetPixel(0, 0),
                                Texture("grey"):GetPixel(0, 0), Texture("grey"):GetPixel(1, 0)))
            local linear, deep = Texture("linear"), Texture("deep")
            print("stored", linear:GetPixel(0, 0), linear:GetPixel(1, 0), linear:GetPixel(2, 0),
                  linear:GetPixel(3, 0), deep:GetPixel(0, 0), deep:GetPixel(1, 0))
            print("text [" .. tostring(t) .. "]")
            local u = Texture("px")
            t:SetTexture() local first = gl_int(GLC.TEXTURE_BINDING_2D)
            u:SetTexture() local second = gl_int(GLC.TEXTURE_BINDING_2D)
            print("distinct", rawequal(t, u), first ~= second, first ~= 0 and second ~= 0)
        """ + END_SOON)
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("sizes\t3\t2\t4\t2\n", result.stdout)
        self.assertIn("pixels 04030201 0c0b0a09 fdfcfbfa\n", result.stdout)
        self.assertIn("rgb 00cac9c8 grey 7 ff\n", result.stdout)
        self.assertIn("stored\t0\t1\t2\t3\t128\t255\n", result.stdout)
        self.assertIn('text [<texture "px>]\n', result.stdout)
        self.assertIn("distinct\tfalse\ttrue\ttrue\n", result.stdout)

    def test_set_texture_shifts_by_half_a_texel_and_no_texture_resets(self):
        self.game.write("data/stage.lua", GL_FFI + """
            local t = Texture("wide")
            print("buffer", t:GetInternalWidth(), t:GetInternalHeight())
            t:SetTexture()
            local m = gl_floats(GLC.TEXTURE_MATRIX, 16)
            print(string.format("shift %.9g %.9g %g", m[12], m[13], m[14]))
            local mag = ffi.new("int[1]") local min = ffi.new("int[1]")
            GL.glGetTexParameteriv(GLC.TEXTURE_2D, GLC.TEXTURE_MAG_FILTER, mag)
            GL.glGetTexParameteriv(GLC.TEXTURE_2D, GLC.TEXTURE_MIN_FILTER, min)
            print("on", GL.glIsEnabled(GLC.TEXTURE_2D), mag[0] == GLC.NEAREST, min[0] == GLC.LINEAR)
            SetNoTexture()
            m = gl_floats(GLC.TEXTURE_MATRIX, 16)
            local identity = true
            for i = 0, 15 do if m[i] ~= ((i % 5 == 0) and 1 or 0) then identity = false end end
            print("off", GL.glIsEnabled(GLC.TEXTURE_2D), identity)
        """ + END_SOON)
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("buffer\t256\t128\n", result.stdout)
        self.assertIn("shift %.9g %.9g 0\n" % (-1 / 512, -1 / 256), result.stdout)
        self.assertIn("on\t1\ttrue\ttrue\n", result.stdout)
        self.assertIn("off\t0\ttrue\n", result.stdout)

    def test_a_texture_holds_the_files_values_whatever_pixel_transfer_the_script_set(self):
        # Loaded once with room on the attribute stack and once on a full one; read back
        # under the default transfer, then the script's RED_SCALE of 0 is still in place.
        self.game.write("data/stage.lua", """
            local function load_and_read(label)
              gl.PixelTransfer("RED_SCALE", 0)
              local t = Texture("px")
              local scale, depth = gl.Get("RED_SCALE"), gl.Get("ATTRIB_STACK_DEPTH")
              gl.PixelTransfer("RED_SCALE", 1)
              t:SetTexture()
              local texels = gl.GetTexImage("TEXTURE_2D", 0, "RGBA")
              -- The texel at column 2 of row 1 in the 4-wide buffer: (250, 251, 252, 253).
              local red = math.floor(texels[(1 * 4 + 2) * 4 + 1] * 255 + 0.5)
              print(label, red, scale, depth)
              SetNoTexture()
            end
            load_and_read("room")
            for i = 1, 16 do gl.PushAttrib("ALL_ATTRIB_BITS") end
            load_and_read("full")
        """ + END_SOON)
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("room\t250\t0\t0\n", result.stdout)
        self.assertIn("full\t250\t0\t16\n", result.stdout)

    def test_a_texture_loaded_while_a_list_is_compiled_is_made_at_the_call_and_stays_out_of_the_list(self):
        # (the case, the list's mode, the script's own pushes around the load: 16 fill the
        # attribute stack). Each case prints the level's width right after the list, then
        # calls the list twice and prints the error, the magnification filter that SetTexture
        # set, and the red of the texel at column 2 of row 1 (250): a list holding the load
        # would make it again at each call, with its own filters.
        cases = [("no list", None, 16), ("compile", "COMPILE", 16), ("compile, room", "COMPILE", 0),
                 ("compile and execute", "COMPILE_AND_EXECUTE", 16),
                 ("compile and execute, room", "COMPILE_AND_EXECUTE", 0)]
        self.game.write("data/stage.lua", GL_FFI + """
            local lists = {}
            local function load(label, mode, pushes)
              local list = GlListID() lists[#lists + 1] = list
              if mode then gl.NewList(list:get(), mode) end
              for i = 1, pushes do gl.PushAttrib("ALL_ATTRIB_BITS") end
              local t = Texture("px")
              for i = 1, pushes do gl.PopAttrib() end
              if mode then gl.EndList() end
              t:SetTexture()
              local name = gl_int(GLC.TEXTURE_BINDING_2D)
              local width = gl.GetTexLevelParameter("TEXTURE_2D", 0, "TEXTURE_WIDTH")
              gl.CallList(list:get()) gl.CallList(list:get())
              local error = gl.GetError()
              gl.BindTexture("TEXTURE_2D", name)
              local red = math.floor(gl.GetTexImage("TEXTURE_2D", 0, "RGBA")[(1 * 4 + 2) * 4 + 1] * 255 + 0.5)
              print(label, width, error, gl.GetTexParameter("TEXTURE_2D", "TEXTURE_MAG_FILTER"), red)
              SetNoTexture()
            end
        """ + "".join("load(%r, %s, %d)\n" % (label, repr(mode) if mode else "nil", pushes)
                      for label, mode, pushes in cases)
            + END_SOON)
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        for label, _, _ in cases:
            with self.subTest(label):
                self.assertIn("%s\t4\tNO_ERROR\tNEAREST\t250\n" % label, result.stdout)

    def test_a_scripts_unpack_buffer_stays_bound_and_gives_no_texels(self):
        # The script binds an unpack buffer of its own (16 bytes) through ffi, which `gl`
        # has none of; a load, made either way, reads the file's pixels all the same.
        self.game.write("data/stage.lua", GL_FFI + """
            ffi.cdef[[
            void glGenBuffers(int n, unsigned int* buffers);
            void glBindBuffer(unsigned int target, unsigned int buffer);
            void glBufferData(unsigned int target, ptrdiff_t size, const void* data, unsigned int usage);
            ]]
            local UNPACK_BUFFER, UNPACK_BUFFER_BINDING, STREAM_DRAW = 0x88EC, 0x88EF, 0x88E0
            local buffer = ffi.new("unsigned int[1]")
            GL.glGenBuffers(1, buffer)
            GL.glBindBuffer(UNPACK_BUFFER, buffer[0])
            GL.glBufferData(UNPACK_BUFFER, 16, nil, STREAM_DRAW)
            for _, mode in ipairs({"none", "COMPILE"}) do
              local list = GlListID()
              if mode ~= "none" then gl.NewList(list:get(), mode) end
              local t = Texture("px")
              if mode ~= "none" then gl.EndList() end
              local bound = gl_int(UNPACK_BUFFER_BINDING) == buffer[0]
              local error = gl.GetError()
              GL.glBindBuffer(UNPACK_BUFFER, 0)
              t:SetTexture()
              local red = math.floor(gl.GetTexImage("TEXTURE_2D", 0, "RGBA")[(1 * 4 + 2) * 4 + 1] * 255 + 0.5)
              print(mode, bound, error, red)
              SetNoTexture()
              GL.glBindBuffer(UNPACK_BUFFER, buffer[0])
            end
        """ + END_SOON)
        result = self.game.run()
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("none\ttrue\tNO_ERROR\t250\nCOMPILE\ttrue\tNO_ERROR\t250\n",
                      re.sub(r".*lumen-e2e.*\n", "", result.stdout))

    def test_no_texture_inside_a_primitive_and_the_next_load_works(self):
        # OpenGL makes no texture between Begin and End; the script's error flag is left as
        # it was, and the primitive's end ends the refusal.
        self.game.write("data/stage.lua", """
            gl.Begin("QUADS") gl.Vertex(0, 0)
            local inside = Texture("px")
            gl.End()
            print("inside", inside, gl.GetError())
            print("after the end", Texture("px"):GetWidth())
        """ + END_SOON)
        result = self.game.run("--noreport")
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("texture px not made: OpenGL makes no texture inside a primitive (between Begin and End)\n"
                      "inside\tnil\tNO_ERROR\n", result.stdout)
        self.assertIn("after the end\t3\n", result.stdout)

    def test_pixel_outside_the_image_fails_the_engine_check(self):
        condition = "x >= 0 && x < tex->GetWidth() && y >= 0 && y < tex->GetHeight()"
        for x, y in [(2, 1), (3, 0), (0, 2), (-1, 0)]:
            with self.subTest(x=x, y=y):
                self.game.write("data/stage.lua", """
                    print(string.format("got %%x", Texture("px"):GetPixel(%d, %d)))
                """ % (x, y) + END_SOON)
                result = self.game.run("--noreport")
                if (x, y) == (2, 1):
                    self.assertEqual(0, result.status, result.stdout)
                    self.assertIn("got fdfcfbfa", result.stdout)
                    continue
                self.assertEqual(255, result.status, result.stdout)
                self.assertRegex(result.stdout, r"Error at zemble/texture\.cpp:\d+ - " + re.escape(condition) + "\n")
                self.assertNotIn("got", result.stdout)


# Loads the texture on every call; the last calls of UI_Loop and gcstep are those of the pass
# in which the window closed, and fuckshit at shut-down comes after it.
LOAD_EVERY_PASS = """
local function describe(where)
  local t = Texture("px")
  return string.format("%s %dx%d in %dx%d %08x", where, t:GetWidth(), t:GetHeight(),
                       t:GetInternalWidth(), t:GetInternalHeight(), t:GetPixel(2, 1))
end
local loop, gc
function UI_Loop() loop = describe("loop") end
function gcstep() gc = describe("gc") end
function render() end function UI_Key() end
function fuckshit() print(loop) print(gc) print(describe("shut-down")) return "" end
"""


class TexturesOnceTheWindowClosed(unittest.TestCase):
    def game(self, stage):
        game = Game(stage=stage)
        self.addCleanup(game.cleanup)
        game.write("data/px.png", png_bytes(PX), mode="wb")
        return game

    def test_texture_in_the_closing_pass_and_at_shut_down_answers_from_its_image(self):
        closers = {"desktop": lambda game, wid: close_window(wid),
                   "SIGTERM": lambda game, wid: game.process.send_signal(signal.SIGTERM)}
        for how, close in closers.items():
            with self.subTest(closed_by=how):
                game = self.game(LOAD_EVERY_PASS)
                game.start()
                wid = game.window_id()
                time.sleep(0.5)
                close(game, wid)
                result = game.finish(timeout=30)
                self.assertEqual(0, result.status, result.stdout)
                for where in ("loop", "gc", "shut-down"):
                    self.assertIn(where + " 3x2 in 4x2 fdfcfbfa\n", result.stdout)

    def test_set_texture_on_a_texture_made_without_a_window_fails_its_assertion(self):
        result = self.game("""
            function UI_Loop() TriggerExit() end
            function gcstep() end function render() end function UI_Key() end
            function fuckshit() print("unbound " .. Texture("px"):GetWidth()) Texture("px"):SetTexture() end
        """).run("--noreport")
        self.assertNotEqual(0, result.status, result.stdout)
        self.assertIn("unbound 3\n", result.stdout)
        self.assertRegex(result.stdout, r"Assertion failed at vorn/texture\.cpp:\d+ - name_ != 0")


if __name__ == "__main__":
    unittest.main()
