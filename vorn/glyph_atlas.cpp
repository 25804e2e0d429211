// The glyph atlas: FreeType renders each glyph once; its bitmap goes into an alpha
// texture page packed in shelves, one pixel apart so that filtering never bleeds.
#include "vorn/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <GL/gl.h>

#include <cmath>

#include "vorn/client_state.h"
#include "vorn/font.h"
#include "vorn/pixel_transfer.h"

namespace {

// Each page is a square alpha texture of this many texels a side, so texture coordinates are texel
// positions divided by 1024.
int const kPageSize = 1024;
int const kPadding = 1;

// The size in 64ths goes in the high 32 bits and the codepoint in the low 32, so one codepoint at
// two sizes gets two entries: 'A' (0x41) at 16 px is (1024 << 32) | 0x41.
uint64_t glyphKey(uint32_t codepoint, int size_64) {
  return (static_cast<uint64_t>(size_64) << 32) | codepoint;
}

// Rounds to the nearest 64th of a pixel: 16.3 px gives 1043.2, so 1043; sizes that round alike
// share one rasterised glyph.
int sizeIn64ths(float pixel_size) { return static_cast<int>(std::lround(pixel_size * 64.0f)); }

// For its lifetime, uploads go to a page and read their bytes as they are, whatever
// pixel-store and pixel-transfer state a script left; the script's texture binding and
// that state come back afterwards.
class PageUpload {
 public:
  // store_ is built before this body runs, so the caller's pixel store is kept before these
  // settings change it; row_length is the bitmap's pitch in bytes, which at alignment 1 and one
  // byte per alpha texel steps over any row padding, and 0 means rows as wide as the upload.
  PageUpload(GLuint page, int row_length) : store_(GL_CLIENT_PIXEL_STORE_BIT) {
    struct Setting {
      GLenum name;
      GLint value;
    } const store[] = {
        {GL_UNPACK_ALIGNMENT, 1},  {GL_UNPACK_ROW_LENGTH, row_length}, {GL_UNPACK_SKIP_ROWS, 0},
        {GL_UNPACK_SKIP_PIXELS, 0}, {GL_UNPACK_SWAP_BYTES, GL_FALSE},  {GL_UNPACK_LSB_FIRST, GL_FALSE},
    };
    for (Setting const& setting : store) glPixelStorei(setting.name, setting.value);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding_);
    glBindTexture(GL_TEXTURE_2D, page);
  }
  // The binding comes back first; transfer_ and then store_ are restored afterwards, as members
  // are destroyed in reverse order.
  ~PageUpload() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(binding_)); }
  PageUpload(PageUpload const&) = delete;
  PageUpload& operator=(PageUpload const&) = delete;

 private:
  ClientStateScope store_;
  DefaultPixelTransfer transfer_;
  GLint binding_ = 0;
};

}  // namespace

// One atlas per font pointer, made on first request and kept in a function-local static map.
GlyphAtlas& GlyphAtlas::For(Font const* font) {
  static std::map<Font const*, std::unique_ptr<GlyphAtlas>> atlases;
  std::unique_ptr<GlyphAtlas>& atlas = atlases[font];
  if (!atlas) atlas.reset(new GlyphAtlas(font));
  return *atlas;
}

GlyphAtlas::GlyphAtlas(Font const* font) : font_(font) {}

// Converts font units to pixels: with 2048 units per em, 16 px gives 0.0078125.
float GlyphAtlas::scale(float pixel_size) const {
  return pixel_size / static_cast<float>(font_->GetFace()->units_per_EM);
}

float GlyphAtlas::Ascender(float pixel_size) const {
  return static_cast<float>(font_->GetFace()->ascender) * scale(pixel_size);
}

float GlyphAtlas::LineHeight(float pixel_size) const {
  FT_Face face = font_->GetFace();
  return static_cast<float>(face->ascender - face->descender) * scale(pixel_size);
}

// Index 0, a codepoint the face lacks, and faces without kerning give no adjustment.
float GlyphAtlas::Kerning(unsigned left_index, unsigned right_index, float pixel_size) const {
  FT_Face face = font_->GetFace();
  if (!FT_HAS_KERNING(face) || left_index == 0 || right_index == 0) return 0;
  // Unscaled values need no size change of the shared face.
  FT_Vector delta;
  if (FT_Get_Kerning(face, left_index, right_index, FT_KERNING_UNSCALED, &delta) != 0) return 0;
  return static_cast<float>(delta.x) * scale(pixel_size);
}

AtlasGlyph const& GlyphAtlas::Get(uint32_t codepoint, float pixel_size) {
  int size_64 = sizeIn64ths(pixel_size);
  uint64_t key = glyphKey(codepoint, size_64);
  auto found = glyphs_.find(key);
  if (found != glyphs_.end()) return found->second;
  return glyphs_.emplace(key, rasterise(codepoint, size_64)).first->second;
}

AtlasGlyph GlyphAtlas::rasterise(uint32_t codepoint, int size_64) {
  FT_Face face = font_->GetFace();
  // The face is shared, so its size is set again only when it differs from the size set last.
  if (size_64 != current_size_64_) {
    // At 72 dpi a size in 64ths of a point equals one in 64ths of a pixel.
    FT_Set_Char_Size(face, 0, size_64, 72, 72);
    current_size_64_ = size_64;
  }
  AtlasGlyph glyph{};
  glyph.index = FT_Get_Char_Index(face, codepoint);
  // A glyph that fails to load is returned zeroed: no advance and nothing to draw.
  if (FT_Load_Glyph(face, glyph.index, FT_LOAD_RENDER) != 0) return glyph;
  ++rasterised_;
  FT_GlyphSlot slot = face->glyph;
  FT_Bitmap const& bitmap = slot->bitmap;
  // The advance is 26.6 fixed point: 640 becomes 10 px.
  glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  // Glyphs without ink, in another pixel format, or too big for a page keep their
  // advance and draw nothing.
  if (glyph.width == 0 || glyph.height == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0 ||
      glyph.width + 2 * kPadding > kPageSize || glyph.height + 2 * kPadding > kPageSize) {
    glyph.width = glyph.height = 0;
    return glyph;
  }
  int x, y;
  place(glyph.width, glyph.height, &glyph.page, &x, &y);
  {
    PageUpload upload(pages_[glyph.page], bitmap.pitch);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, glyph.width, glyph.height, GL_ALPHA, GL_UNSIGNED_BYTE, bitmap.buffer);
  }
  ++uploads_;
  // A bitmap placed at x = 1 with width 10 spans u from 1/1024 to 11/1024.
  float const texel = 1.0f / kPageSize;
  glyph.u1 = static_cast<float>(x) * texel;
  glyph.v1 = static_cast<float>(y) * texel;
  glyph.u2 = static_cast<float>(x + glyph.width) * texel;
  glyph.v2 = static_cast<float>(y + glyph.height) * texel;
  return glyph;
}

// Shelf packing: each glyph sits one padding texel right of the previous one; a full row starts a
// new shelf below the row's tallest glyph, and a full page opens another page with fresh shelves.
void GlyphAtlas::place(int width, int height, unsigned* page, int* x, int* y) {
  // Opening the first page here keeps pages_.size() - 1 a valid index below.
  if (pages_.empty()) openPage();
  // At shelf_x_ 1015 a glyph 10 wide needs up to 1026 > 1024, so it moves to the next shelf.
  if (shelf_x_ + width + kPadding > kPageSize) {
    shelf_x_ = 0;
    shelf_y_ += shelf_height_ + kPadding;
    shelf_height_ = 0;
  }
  if (shelf_y_ + height + kPadding > kPageSize) openPage();
  *page = static_cast<unsigned>(pages_.size() - 1);
  *x = shelf_x_ + kPadding;
  *y = shelf_y_ + kPadding;
  shelf_x_ += width + kPadding;
  if (height > shelf_height_) shelf_height_ = height;
}

void GlyphAtlas::openPage() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  {
    PageUpload upload(texture, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A zeroed page: the padding between bitmaps must be transparent.
    std::vector<unsigned char> clear(static_cast<size_t>(kPageSize) * kPageSize, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, kPageSize, kPageSize, 0, GL_ALPHA, GL_UNSIGNED_BYTE, clear.data());
  }
  pages_.push_back(texture);
  // Packing continues only on the newest page; earlier pages take no more glyphs.
  shelf_x_ = shelf_y_ = shelf_height_ = 0;
}
