// The binding's own record of OpenGL's client arrays (which are enabled, and the size,
// type, stride and pointer of each), the calls of `gl` that may change them, and the
// bounds check of array draws made against the record.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

namespace gl_binding {

// Array draws must be checked where OpenGL answers no query: inside a primitive that
// glBegin or a display list opened without the binding seeing it. So the binding records
// the client arrays after every call that may change them, and takes a record only from
// a full answer: every query must overwrite the value it was preset to and leave no
// error. What this OpenGL does:
// - glEnable and glDisable of an array name act as glEnableClientState and
//   glDisableClientState, and display lists hold them: glCallList(s) may switch arrays;
// - inside a primitive opened while a list is compiled, the client-state calls still take
//   effect and glGetIntegerv answers; in COMPILE_AND_EXECUTE mode glIsEnabled refuses
//   there (it says "disabled");
// - inside a primitive being executed nothing answers, and glGetError reports no error
//   (while it records one).
// Where OpenGL does not answer in full, the record keeps what it last answered, and each
// array that the call may have enabled counts as enabled (with a pointer or without, as
// OpenGL would read through a null one) until OpenGL answers again, at the next
// client-state call, glBegin or glEnd. After glCallList(s) the arrays that glEnable calls
// compiled into lists (not deleted since) switch on count as enabled, without asking: the
// list may have opened a primitive, inside which a query records an error.
void record_client_arrays();

// True for the names that glEnable and glDisable take as client-state calls.
inline bool names_client_array(GLenum cap) {
  return (cap >= GL_VERTEX_ARRAY && cap <= GL_EDGE_FLAG_ARRAY) || cap == GL_FOG_COORD_ARRAY ||
         cap == GL_SECONDARY_COLOR_ARRAY;
}

// After glEnable (`on`) or glDisable of an array name: records the arrays, and notes an
// enable compiled into a display list.
void client_array_switched(GLenum cap, bool on);

// The calls of `gl` that may change the client arrays: each makes its OpenGL call and
// records the arrays as it needs to. Enable and Disable cost one test for other names.
inline void enable(GLenum cap) {
  glEnable(cap);
  if (names_client_array(cap)) client_array_switched(cap, true);
}
inline void disable(GLenum cap) {
  glDisable(cap);
  if (names_client_array(cap)) client_array_switched(cap, false);
}
void enable_client_state(GLenum array);
void disable_client_state(GLenum array);
void pop_client_attrib();
void call_list(GLuint list);
// After glCallLists.
void lists_called();
void delete_lists(GLuint list, GLsizei range);
void begin(GLenum mode);
void end();

// Before an array draw that reads the vertices `lowest` to `highest`: true when every
// client array enabled in the record lies in a held array long enough for them, so that
// OpenGL reads nothing outside the scripts' arrays. A draw of no vertex (highest < lowest)
// reads nothing. Asks OpenGL nothing.
bool client_arrays_cover(long long lowest, long long highest);

}  // namespace gl_binding
