// Client-side state kept across the framework's own uploads, reads and text draws.
#include "vorn/client_state.h"

namespace {

GLenum const kStoreNames[] = {
    GL_UNPACK_SWAP_BYTES,  GL_UNPACK_LSB_FIRST,   GL_UNPACK_ROW_LENGTH, GL_UNPACK_IMAGE_HEIGHT,
    GL_UNPACK_SKIP_ROWS,   GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_IMAGES, GL_UNPACK_ALIGNMENT,
    GL_PACK_SWAP_BYTES,    GL_PACK_LSB_FIRST,     GL_PACK_ROW_LENGTH,   GL_PACK_IMAGE_HEIGHT,
    GL_PACK_SKIP_ROWS,     GL_PACK_SKIP_PIXELS,   GL_PACK_SKIP_IMAGES,  GL_PACK_ALIGNMENT,
};

GLenum const kArrayNames[] = {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY,
                              GL_NORMAL_ARRAY, GL_INDEX_ARRAY,         GL_EDGE_FLAG_ARRAY};

}  // namespace

static_assert(sizeof kStoreNames / sizeof kStoreNames[0] == 16, "one saved value per pixel store name");
static_assert(sizeof kArrayNames / sizeof kArrayNames[0] == 6, "one saved flag per array");

bool ClientState::HasRoom() { return StackHasRoom(GL_CLIENT_ATTRIB_STACK_DEPTH, GL_MAX_CLIENT_ATTRIB_STACK_DEPTH); }
void ClientState::Push() const { glPushClientAttrib(groups_); }
void ClientState::Pop() { glPopClientAttrib(); }

void ClientState::Save() {
  if (groups_ & GL_CLIENT_PIXEL_STORE_BIT)
    for (int i = 0; i < kStoreValues; ++i) glGetIntegerv(kStoreNames[i], &store_[i]);
  if (groups_ & GL_CLIENT_VERTEX_ARRAY_BIT) {
    for (int i = 0; i < kEnabledArrays; ++i) enabled_[i] = glIsEnabled(kArrayNames[i]);
    glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &vertex_.size);
    glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &vertex_.type);
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &vertex_.stride);
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &vertex_.pointer);
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &tex_coord_.size);
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_TYPE, &tex_coord_.type);
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_STRIDE, &tex_coord_.stride);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &tex_coord_.pointer);
  }
}

void ClientState::Restore() const {
  if (groups_ & GL_CLIENT_PIXEL_STORE_BIT)
    for (int i = 0; i < kStoreValues; ++i) glPixelStorei(kStoreNames[i], store_[i]);
  if (groups_ & GL_CLIENT_VERTEX_ARRAY_BIT) {
    glVertexPointer(vertex_.size, static_cast<GLenum>(vertex_.type), vertex_.stride, vertex_.pointer);
    glTexCoordPointer(tex_coord_.size, static_cast<GLenum>(tex_coord_.type), tex_coord_.stride, tex_coord_.pointer);
    for (int i = 0; i < kEnabledArrays; ++i)
      (enabled_[i] ? glEnableClientState : glDisableClientState)(kArrayNames[i]);
  }
}

TightPixelStore::TightPixelStore() {
  for (GLenum name : kStoreNames)
    glPixelStorei(name, name == GL_UNPACK_ALIGNMENT || name == GL_PACK_ALIGNMENT ? 1 : 0);
}
