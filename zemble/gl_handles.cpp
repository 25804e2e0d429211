// OpenGL object handles and the deferred deletion of their names.
#include "zemble/gl_handles.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "zemble/core.h"
#include "zemble/debug.h"

// Handle destructors append names here; runDeferredDeletions deletes every queued name and then
// empties the three vectors.
std::vector<int> to_delete_lists;
std::vector<int> to_delete_shaders;
std::vector<int> to_delete_programs;

namespace {

GLenum shaderKind(std::string const& type) {
  if (type == "VERTEX_SHADER") return GL_VERTEX_SHADER;
  if (type == "FRAGMENT_SHADER") return GL_FRAGMENT_SHADER;
  // If the check returns, the kind is 0, so glCreateShader receives no valid shader type.
  CHECK(0);
  return 0;
}

}  // namespace

GlShader::GlShader(std::string const& type) : gl_name(static_cast<int>(glCreateShader(shaderKind(type)))) {}
GlShader::~GlShader() { to_delete_shaders.push_back(gl_name); }

GlProgram::GlProgram() : gl_name(static_cast<int>(glCreateProgram())) {}
GlProgram::~GlProgram() { to_delete_programs.push_back(gl_name); }

GlListID::GlListID() : gl_name(static_cast<int>(glGenLists(1))) {}
GlListID::~GlListID() { to_delete_lists.push_back(gl_name); }

void runDeferredDeletions() {
  // Each list name is deleted as a range of one, which matches the glGenLists(1) call in GlListID.
  for (int name : to_delete_lists) glDeleteLists(static_cast<GLuint>(name), 1);
  for (int name : to_delete_shaders) glDeleteShader(static_cast<GLuint>(name));
  for (int name : to_delete_programs) glDeleteProgram(static_cast<GLuint>(name));
  // The queues are cleared only after all three loops, so each name is deleted once for each time
  // it was queued.
  to_delete_lists.clear();
  to_delete_shaders.clear();
  to_delete_programs.clear();
}
