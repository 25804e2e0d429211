"""The window's buffers: every frame starts from cleared colour, depth and stencil."""
import unittest

from harness import Game

# render writes depth and stencil values on the first pass and reads what the second
# pass starts with, through the FFI so that only the engine's own clearing shows.
BUFFERS = """
local ffi = require("ffi")
ffi.cdef[[
void glReadPixels(int x, int y, int w, int h, unsigned int format, unsigned int type, void* data);
void glClearStencil(int s);
void glClearDepth(double d);
void glClear(unsigned int mask);
void glGetIntegerv(unsigned int pname, int* data);
]]
local GL = ffi.C
local STENCIL_INDEX, DEPTH_COMPONENT, UNSIGNED_BYTE, FLOAT = 0x1901, 0x1902, 0x1401, 0x1406
local function stencil() local v = ffi.new("unsigned char[1]") GL.glReadPixels(5, 5, 1, 1, STENCIL_INDEX, UNSIGNED_BYTE, v) return v[0] end
local function depth() local v = ffi.new("float[1]") GL.glReadPixels(5, 5, 1, 1, DEPTH_COMPONENT, FLOAT, v) return ("%.3f"):format(v[0]) end
local passes = 0
function render()
  passes = passes + 1
  if passes == 1 then
    local bits = ffi.new("int[1]") GL.glGetIntegerv(0x0D57, bits)  -- STENCIL_BITS
    print("stencil bits", bits[0])
    GL.glClearStencil(5) GL.glClearDepth(0.25) GL.glClear(0x0500)  -- depth and stencil
    GL.glClearStencil(0) GL.glClearDepth(1)
    print("written", stencil(), depth())
  elseif passes == 2 then
    print("next frame", stencil(), depth())
  end
end
function UI_Loop() if passes >= 2 then TriggerExit() end end
function gcstep() end function UI_Key() end
function fuckshit() return "" end
"""


class WindowBuffers(unittest.TestCase):
    def test_each_frame_starts_with_depth_and_stencil_cleared(self):
        game = Game(stage=BUFFERS)
        try:
            result = game.run()
        finally:
            game.cleanup()
        self.assertEqual(0, result.status, result.stdout)
        self.assertIn("stencil bits\t8\n", result.stdout)
        self.assertIn("written\t5\t0.250\n", result.stdout)
        self.assertIn("next frame\t0\t1.000\n", result.stdout)


if __name__ == "__main__":
    unittest.main()
