// Textures by name: the file search, the script handle and its drawing state.
#include "zemble/texture.h"

#include <unistd.h>

#include <climits>

#include "vorn/image.h"
#include "vorn/input_stream.h"
#include "vorn/primitive.h"
#include "vorn/texture.h"
#include "vorn/window.h"
#include "zemble/debug.h"

namespace {

Image* loadFirstImage(std::string const& name) {
  // A name with a zero byte in it would name a shorter path than the script gave.
  if (name.find('\0') != std::string::npos) return nullptr;
  std::string const paths[] = {"data/" + name + ".png", "data/" + name + ".jpg", name + ".png", name + ".jpg"};
  for (std::string const& path : paths) {
    if (Image* image = Image::Load(InputStream(path))) return image;
  }
  return nullptr;
}

}  // namespace

WrappedTex::WrappedTex(Texture* tex, Image* image, std::string const& name) : tex(tex), image(image), name(name) {}

WrappedTex::~WrappedTex() {
  delete tex;
  delete image;
}

int WrappedTex::GetWidth() const { return tex->GetWidth(); }
int WrappedTex::GetHeight() const { return tex->GetHeight(); }
int WrappedTex::GetInternalWidth() const { return tex->GetInternalWidth(); }
int WrappedTex::GetInternalHeight() const { return tex->GetInternalHeight(); }

void WrappedTex::SetTexture() {
  GLuint gl_name = tex->GetName();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, gl_name);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glTranslatef(-1.0f / static_cast<float>(GetInternalWidth()) * 0.5f,
               -1.0f / static_cast<float>(GetInternalHeight()) * 0.5f, 0);
  glMatrixMode(GL_MODELVIEW);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

unsigned long WrappedTex::GetPixel(int x, int y) const {
  CHECK(x >= 0 && x < tex->GetWidth() && y >= 0 && y < tex->GetHeight());
  int bytes = image->GetBitsPerPixel() / 8;
  unsigned char const* pixel =
      image->GetData() + (static_cast<size_t>(x) + static_cast<size_t>(y) * image->GetInternalWidth()) * bytes;
  unsigned long value = 0;
  for (int i = 0; i < bytes && i < 4; ++i) value |= static_cast<unsigned long>(pixel[i]) << (8 * i);
  return value;
}

WrappedTex* GetTex(std::string const& name) {
  char cwd[PATH_MAX];
  LOGF("%s\n", getcwd(cwd, sizeof cwd) ? cwd : "");
  Image* image = loadFirstImage(name);
  if (!image) return nullptr;
  bool has_context = window()->IsOpen();
  // Inside a primitive that OpenGL executes it makes no texture and gives no name.
  if (has_context && ExecutingPrimitive()) {
    LOGF("texture %s not made: OpenGL makes no texture inside a primitive (between Begin and End)\n", name.c_str());
    delete image;
    return nullptr;
  }
  // The scripts still run in the pass in which the window closed and at shut-down, with
  // no OpenGL context left: the handle then answers from its image but cannot be bound.
  Texture* tex = has_context ? new Texture(image, GL_LINEAR, GL_LINEAR) : new Texture(image);
  return new WrappedTex(tex, image, name);
}

void SetNoTex() {
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

std::ostream& operator<<(std::ostream& out, WrappedTex const& tex) {
  return out << "<texture \"" << tex.GetName() << ">";
}
