// Keeps a copy of each finished frame in an offscreen framebuffer.
#include "vorn/shown_frame.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "vorn/window_internal.h"

namespace {

GLuint framebuffer = 0, colour = 0;
int kept_width = 0, kept_height = 0;
bool unavailable = false;
GLint saved_read_binding = 0;

void releaseCopy() {
  if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
  if (colour) glDeleteRenderbuffers(1, &colour);
  framebuffer = colour = 0;
  kept_width = kept_height = 0;
}

// A colour renderbuffer of the window's size, made again when the size changes.
bool ensureCopy(int width, int height) {
  if (framebuffer && width == kept_width && height == kept_height) return true;
  releaseCopy();
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    releaseCopy();
    unavailable = true;
    return false;
  }
  kept_width = width;
  kept_height = height;
  return true;
}

}  // namespace

namespace vorn_detail {

void keepShownFrame(int width, int height) {
  if (unavailable || width <= 0 || height <= 0 || !ensureCopy(width, height)) return;
  // The blit honours the scissor test and reads the read buffer, both of which the
  // frame's drawing may have changed.
  glPushAttrib(GL_SCISSOR_BIT | GL_PIXEL_MODE_BIT);
  glDisable(GL_SCISSOR_TEST);
  glReadBuffer(GL_BACK);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glPopAttrib();
}

void forgetShownFrame() {
  // The context goes with the window, and the names with it.
  framebuffer = colour = 0;
  kept_width = kept_height = 0;
}

}  // namespace vorn_detail

void BeginShownFrameRead() {
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &saved_read_binding);
  if (!framebuffer) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
}

void EndShownFrameRead() { glBindFramebuffer(GL_READ_FRAMEBUFFER, saved_read_binding); }
