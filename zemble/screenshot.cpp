// Screenshots: read the shown frame back from OpenGL and write it with libpng.
#include "zemble/screenshot.h"

#include <GL/gl.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "vorn/log.h"
#include "vorn/primitive.h"
#include "vorn/shown_frame.h"
#include "vorn/window.h"

namespace {

// Writes the rows as an 8-bit RGBA PNG. libpng's default error handler jumps back to
// the recovery point here, so this frame holds only plain C data, all of it set before
// the jump point and never changed after it.
bool writePng(FILE* file, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

namespace {

// A shot that gives no picture makes no file and says why.
bool refuse(std::string const& path, char const* reason) {
  LOGF("screenshot to %s not taken: %s\n", path.c_str(), reason);
  return false;
}

// The pixels of a shot, in one buffer kept from shot to shot. A 3 MiB buffer made and
// freed by each shot would raise glibc's mmap threshold to its size at the first free;
// every later one would then be carved from the heap, the small blocks made between two
// shots (a texture's image, a text's glyphs) would settle in the hole it leaves, and the
// next one would need fresh heap above them. Zeroed for each shot, as a buffer of its own
// would be: a read that writes nothing leaves black, not the shot before.
unsigned char* shotPixels(size_t bytes) {
  static std::vector<unsigned char> kept;
  if (kept.size() < bytes) {
    std::vector<unsigned char>().swap(kept);
    kept.resize(bytes);
  }
  std::fill(kept.begin(), kept.begin() + bytes, 0);
  return kept.data();
}

char const* whyNoPicture(FrameRead read) {
  switch (read) {
    case FrameRead::kRefused: return "OpenGL refused to read back the shown frame here";
    case FrameRead::kNotKeptWhileCompiling:
      return "no shown frame is kept yet, and the front buffer cannot be read while a display list is compiled";
    case FrameRead::kRead: break;
  }
  return nullptr;
}

}  // namespace

bool screenshot_to(std::string const& path) {
  // In the pass in which the desktop closed the window the scripts still run, with no
  // OpenGL context left to read: there is nothing to shoot, and no file is touched.
  if (!window()->IsOpen()) return false;
  // A zero byte would make fopen write to a shorter path than the script named.
  if (path.find('\0') != std::string::npos) return false;
  // Inside a primitive that OpenGL executes no read-back works, and glReadPixels would
  // leave the buffer as blank as it was.
  if (ExecutingPrimitive()) return refuse(path, "OpenGL reads no pixels inside a primitive (between Begin and End)");
  int width = window()->GetWidth();
  int height = window()->GetHeight();
  size_t row_bytes = static_cast<size_t>(width > 0 ? width : 0) * 4;
  size_t row_count = static_cast<size_t>(height > 0 ? height : 0);
  unsigned char* pixels = shotPixels(row_bytes * row_count);
  std::vector<png_bytep> rows(row_count);
  for (size_t i = 0; i < row_count; ++i) rows[i] = pixels + (row_count - 1 - i) * row_bytes;
  // The picture is read before the file is opened, so that a read which gives none
  // leaves no file behind and an existing one as it was.
  FrameRead read = ReadWindowFrame(width, height, pixels);
  if (read != FrameRead::kRead) return refuse(path, whyNoPicture(read));

  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  // A display list being compiled would take this call in, and run it each time the
  // script calls the list; the read buffer then stays the script's.
  if (!CompilingList()) glReadBuffer(GL_FRONT);
  LOGF("screeny %dx%d\n", width, height);
  bool written = writePng(file, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), rows.data());
  // Buffered output may fail only when the file is closed; that is a failed write too.
  bool closed = std::fclose(file) == 0;
  return written && closed;
}
