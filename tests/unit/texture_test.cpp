// Texture upload and the OpenGL object handles' deferred deletion, in a real context.
#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "vorn/image.h"
#include "vorn/input_stream.h"
#include "vorn/texture.h"
#include "zemble/core.h"
#include "zemble/gl_handles.h"

namespace {

// A hidden SDL window with an OpenGL compatibility context current.
class TextureContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    window_ = SDL_CreateWindow("test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(nullptr, window_) << SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(nullptr, context_) << SDL_GetError();
  }
  void TearDown() override {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

// An image of `width` x `height` pixels decoded from a PNG written to a temporary file.
std::unique_ptr<Image> imageOf(int width, int height, png_uint_32 format, std::vector<unsigned char> const& pixels) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = format;
  char path[] = "/tmp/texture-test-XXXXXX";
  int fd = mkstemp(path);
  close(fd);
  EXPECT_TRUE(png_image_write_to_file(&png, path, 0, pixels.data(), 0, nullptr));
  std::unique_ptr<Image> image(Image::Load(InputStream(path)));
  unlink(path);
  return image;
}

TEST_F(TextureContextTest, UploadsTheWholeBufferInTheImagesLayout) {
  // An odd width of three-byte pixels: rows not a multiple of four bytes long.
  std::vector<unsigned char> rgb(5 * 3 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 11 + 1);
  std::unique_ptr<Image> image = imageOf(5, 3, PNG_FORMAT_RGB, rgb);
  ASSERT_TRUE(image);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);  // a script's setting must not skew the rows
  glBindTexture(GL_TEXTURE_2D, 0);
  Texture texture(image.get(), GL_LINEAR, GL_NEAREST);
  EXPECT_NE(0u, texture.GetName());
  EXPECT_EQ(5, texture.GetWidth());
  EXPECT_EQ(3, texture.GetHeight());
  EXPECT_EQ(8, texture.GetInternalWidth());
  EXPECT_EQ(4, texture.GetInternalHeight());
  GLint bound = -1, unpack = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
  EXPECT_EQ(0, bound);
  EXPECT_EQ(8, unpack);

  glBindTexture(GL_TEXTURE_2D, texture.GetName());
  GLint width = 0, height = 0, min = 0, mag = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  EXPECT_EQ(8, width);
  EXPECT_EQ(4, height);
  EXPECT_EQ(GL_LINEAR, min);
  EXPECT_EQ(GL_NEAREST, mag);
  std::vector<unsigned char> read(8 * 4 * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, read.data());
  std::vector<unsigned char> buffer(image->GetData(), image->GetData() + read.size());
  EXPECT_EQ(buffer, read);
  EXPECT_EQ(rgb[14], read[14]);  // the last pixel of the first row, not padding
}

// A script's pixel transfer settings, meant for its own DrawPixels, must not reach a
// texture's values, with room on the attribute stack and without.
TEST_F(TextureContextTest, UploadsTheFilesValuesWhateverPixelTransferTheCallerSet) {
  std::vector<unsigned char> const rgba = {200, 100, 50, 255, 10, 20, 30, 40};
  std::unique_ptr<Image> image = imageOf(2, 1, PNG_FORMAT_RGBA, rgba);
  ASSERT_TRUE(image);
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full attribute stack" : "room on the attribute stack");
    GLint depth = 0, most = 0;
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &most);
    if (full)
      for (; depth < most; ++depth) glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPixelTransferf(GL_RED_SCALE, 0);
    glPixelTransferf(GL_GREEN_BIAS, 0.5f);
    glPixelTransferi(GL_MAP_COLOR, GL_TRUE);
    Texture texture(image.get(), GL_LINEAR, GL_NEAREST);
    GLfloat red_scale = -1, green_bias = -1;
    GLint map_color = -1, after = -1;
    glGetFloatv(GL_RED_SCALE, &red_scale);
    glGetFloatv(GL_GREEN_BIAS, &green_bias);
    glGetIntegerv(GL_MAP_COLOR, &map_color);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &after);
    EXPECT_EQ(0, red_scale);
    EXPECT_EQ(0.5f, green_bias);
    EXPECT_EQ(GL_TRUE, map_color);
    EXPECT_EQ(depth, after);

    // Read back under the default transfer, which the texture's values pass unchanged.
    glPixelTransferf(GL_RED_SCALE, 1);
    glPixelTransferf(GL_GREEN_BIAS, 0);
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    glBindTexture(GL_TEXTURE_2D, texture.GetName());
    std::vector<unsigned char> read(rgba.size());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    EXPECT_EQ(rgba, read);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (; after > 0; --after) glPopAttrib();
  }
}

TEST_F(TextureContextTest, HandlesQueueTheirNamesAndTheFrameLoopDeletesThem) {
  auto* vertex = new GlShader("VERTEX_SHADER");
  auto* fragment = new GlShader("FRAGMENT_SHADER");
  auto* program = new GlProgram;
  auto* first_list = new GlListID;
  auto* second_list = new GlListID;
  GLuint names[] = {GLuint(vertex->get()), GLuint(fragment->get()), GLuint(program->get()),
                    GLuint(first_list->get()), GLuint(second_list->get())};
  GLint kind = 0;
  glGetShaderiv(names[1], GL_SHADER_TYPE, &kind);
  EXPECT_EQ(GL_FRAGMENT_SHADER, kind);

  delete second_list;
  delete fragment;
  delete first_list;
  delete vertex;
  delete program;
  EXPECT_EQ((std::vector<int>{int(names[4]), int(names[3])}), to_delete_lists);
  EXPECT_EQ((std::vector<int>{int(names[1]), int(names[0])}), to_delete_shaders);
  EXPECT_EQ((std::vector<int>{int(names[2])}), to_delete_programs);
  EXPECT_TRUE(glIsShader(names[0]) && glIsShader(names[1]) && glIsProgram(names[2]));
  EXPECT_TRUE(glIsList(names[3]) && glIsList(names[4]));

  runDeferredDeletions();
  EXPECT_FALSE(glIsShader(names[0]) || glIsShader(names[1]) || glIsProgram(names[2]));
  EXPECT_FALSE(glIsList(names[3]) || glIsList(names[4]));
  EXPECT_TRUE(to_delete_lists.empty() && to_delete_shaders.empty() && to_delete_programs.empty());
}

}  // namespace
