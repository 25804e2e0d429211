"""Small PNG writer and reader for fixtures and for checking screenshots, and the
LuaJIT FFI declarations through which test scripts query OpenGL directly."""
import struct
import subprocess
import zlib

COLOUR_CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # PNG colour type -> channels


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_bytes(rows, colour_type=6, depth=8, gamma=None):
    """A PNG of `rows` (lists of pixel tuples, top row first) with samples of 8 or 16 bits,
    and a gAMA chunk when `gamma` is given (100000 stands for 1.0)."""
    height, width = len(rows), len(rows[0])
    sample = ">B" if depth == 8 else ">H"
    raw = b"".join(b"\0" + b"".join(struct.pack(sample, c) for pixel in row for c in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    chunks = _chunk(b"IHDR", header)
    if gamma is not None:
        chunks += _chunk(b"gAMA", struct.pack(">I", gamma))
    return b"\x89PNG\r\n\x1a\n" + chunks + _chunk(b"IDAT", zlib.compress(raw)) + _chunk(b"IEND", b"")


def jpeg_bytes(path_png, path_jpg, extra=()):
    """Converts a PNG fixture into a JPEG with ImageMagick."""
    subprocess.run(["convert", path_png, *extra, "-quality", "100", path_jpg], check=True)


class Png:
    """A decoded 8-bit non-interlaced PNG: header fields, chunk kinds and pixel rows."""

    def __init__(self, data):
        assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG signature"
        self.chunks, idat, pos = [], b"", 8
        while pos < len(data):
            length, kind = struct.unpack(">I4s", data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + length]
            self.chunks.append(kind.decode())
            if kind == b"IHDR":
                (self.width, self.height, self.depth, self.colour_type,
                 _, _, self.interlace) = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                idat += body
            pos += 12 + length
        self.channels = COLOUR_CHANNELS[self.colour_type]
        self.rows = self._unfilter(zlib.decompress(idat))

    def _unfilter(self, raw):
        bpp, stride = self.channels, self.width * self.channels
        rows, prev = [], bytearray(stride)
        for y in range(self.height):
            kind = raw[y * (stride + 1)]
            line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b, c = prev[i], prev[i - bpp] if i >= bpp else 0
                if kind == 1:
                    line[i] = (line[i] + a) & 255
                elif kind == 2:
                    line[i] = (line[i] + b) & 255
                elif kind == 3:
                    line[i] = (line[i] + (a + b) // 2) & 255
                elif kind == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            rows.append(bytes(line))
            prev = line
        return rows

    def pixel(self, x, y):
        return tuple(self.rows[y][x * self.channels:(x + 1) * self.channels])


# Lua prelude: OpenGL entry points reached through the FFI, for checking what the
# engine did to OpenGL state without depending on the script binding.
GL_FFI = """
local ffi = require("ffi")
ffi.cdef[[
void glGetFloatv(unsigned int pname, float* data);
void glGetIntegerv(unsigned int pname, int* data);
unsigned char glIsEnabled(unsigned int cap);
unsigned char glIsList(unsigned int name);
unsigned char glIsShader(unsigned int name);
unsigned char glIsProgram(unsigned int name);
unsigned char glIsTexture(unsigned int name);
void glGetTexParameteriv(unsigned int target, unsigned int pname, int* out);
void glEnable(unsigned int cap);
void glDisable(unsigned int cap);
void glScissor(int x, int y, int w, int h);
void glClearColor(float r, float g, float b, float a);
void glClear(unsigned int mask);
void glPixelStorei(unsigned int pname, int value);
void glPixelTransferf(unsigned int pname, float value);
]]
GL = ffi.C
GLC = { TEXTURE_2D = 0x0DE1, TEXTURE_MATRIX = 0x0BA8, TEXTURE_BINDING_2D = 0x8069,
        TEXTURE_MAG_FILTER = 0x2800, TEXTURE_MIN_FILTER = 0x2801, NEAREST = 0x2600, LINEAR = 0x2601,
        SCISSOR_TEST = 0x0C11, COLOR_BUFFER_BIT = 0x4000, READ_BUFFER = 0x0C02, FRONT = 0x0404,
        PACK_ALIGNMENT = 0x0D05, PACK_ROW_LENGTH = 0x0D02, RED_SCALE = 0x0D14 }
function gl_floats(pname, n) local a = ffi.new("float[?]", n) GL.glGetFloatv(pname, a) return a end
function gl_int(pname) local a = ffi.new("int[1]") GL.glGetIntegerv(pname, a) return a[0] end
"""
