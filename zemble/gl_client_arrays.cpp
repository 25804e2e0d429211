// The record of the client arrays, the calls that take it anew, and the bounds check of
// array draws.
#include "zemble/gl_client_arrays.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "vorn/primitive.h"
#include "zemble/gl_binding.h"
#include "zemble/gl_error_flag.h"

namespace gl_binding {

namespace {

// Where OpenGL answers for one client array.
struct ClientArray {
  GLenum array;
  GLenum pointer;
  GLenum size;    // 0: the size is fixed
  int fixed_size;
  GLenum type;    // 0: the elements are GLboolean
  GLenum stride;
};

constexpr ClientArray kClientArrays[] = {
    {GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, 0, GL_VERTEX_ARRAY_TYPE,
     GL_VERTEX_ARRAY_STRIDE},
    {GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER, 0, 3, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE},
    {GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, 0, GL_COLOR_ARRAY_TYPE,
     GL_COLOR_ARRAY_STRIDE},
    {GL_INDEX_ARRAY, GL_INDEX_ARRAY_POINTER, 0, 1, GL_INDEX_ARRAY_TYPE, GL_INDEX_ARRAY_STRIDE},
    {GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_SIZE, 0,
     GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE},
    {GL_EDGE_FLAG_ARRAY, GL_EDGE_FLAG_ARRAY_POINTER, 0, 1, 0, GL_EDGE_FLAG_ARRAY_STRIDE},
};
constexpr std::size_t kClientArrayCount = sizeof kClientArrays / sizeof kClientArrays[0];

// Client arrays that no function of `gl` can point anywhere: enabled, OpenGL would read
// through a pointer nobody handed it.
constexpr GLenum kUnsettableArrays[] = {GL_FOG_COORD_ARRAY, GL_SECONDARY_COLOR_ARRAY};

// Client arrays as bits: one for each of kClientArrays, one for the unsettable ones.
using ArrayBits = unsigned;
constexpr ArrayBits kUnsettableBit = 1u << kClientArrayCount;
constexpr ArrayBits kEveryArray = (kUnsettableBit << 1) - 1;

ArrayBits bits_of(GLenum array) {
  for (std::size_t i = 0; i < kClientArrayCount; ++i)
    if (kClientArrays[i].array == array) return 1u << i;
  for (GLenum unsettable : kUnsettableArrays)
    if (unsettable == array) return kUnsettableBit;
  return 0;
}

// One client array as last recorded.
struct RecordedArray {
  bool enabled = false;
  GLint size = 0;
  GLint type = GL_UNSIGNED_BYTE;
  GLint stride = 0;
  void const* pointer = nullptr;
};

struct ClientRecord {
  RecordedArray arrays[kClientArrayCount];
  bool unsettable_enabled = false;  // OpenGL starts with every client array disabled
  bool answered = true;             // false: arrays OpenGL may have enabled count as enabled

  void count_as_enabled(ArrayBits bits) {
    for (std::size_t i = 0; i < kClientArrayCount; ++i)
      if (bits & (1u << i)) arrays[i].enabled = true;
    if (bits & kUnsettableBit) unsettable_enabled = true;
  }
};

ClientRecord& client_record() {
  static ClientRecord record;
  return record;
}

// The arrays that glEnable calls compiled into each display list switch on. A list runs
// the lists it calls by the names they have then, so a call of any list counts those of
// all; only lists OpenGL deleted are left out.
std::map<GLuint, ArrayBits>& list_enables() {
  static std::map<GLuint, ArrayBits> lists;
  return lists;
}

ArrayBits lists_may_enable() {
  ArrayBits bits = 0;
  for (auto const& list : list_enables()) bits |= list.second;
  return bits;
}

// What no query of the record answers; a query that OpenGL refuses leaves it in place.
constexpr GLint kUnanswered = -1;
char const kUnansweredPointer = 0;  // no client array points at it

bool answer(GLenum pname, GLint* value) {
  *value = kUnanswered;
  glGetIntegerv(pname, value);
  return *value != kUnanswered;
}

// glIsEnabled refuses where glGetIntegerv still answers, and reads as "disabled" then,
// so the enables are asked for as integers.
bool read_array(ClientArray const& a, RecordedArray* r) {
  GLint enabled = 0;
  bool answered = answer(a.array, &enabled);
  r->enabled = enabled == GL_TRUE;
  r->size = a.fixed_size;
  if (a.size) answered = answer(a.size, &r->size) && answered;
  if (a.type) answered = answer(a.type, &r->type) && answered;
  answered = answer(a.stride, &r->stride) && answered;
  void* pointer = const_cast<char*>(&kUnansweredPointer);
  glGetPointerv(a.pointer, &pointer);
  r->pointer = pointer;
  return answered && pointer != &kUnansweredPointer;
}

bool read_record(ClientRecord* now) {
  bool answered = true;
  for (GLenum array : kUnsettableArrays) {
    GLint enabled = 0;
    answered = answer(array, &enabled) && answered;
    if (enabled == GL_TRUE) now->unsettable_enabled = true;
  }
  for (std::size_t i = 0; i < kClientArrayCount; ++i) answered = read_array(kClientArrays[i], &now->arrays[i]) && answered;
  return answered;
}

// Inside a primitive that OpenGL executes, it refuses most calls, and glGetError itself
// records an error and reports none. Outside any list, no query answers there; while a
// list is compiled, such a primitive can be open only in COMPILE_AND_EXECUTE mode, where
// the queries still answer. So no primitive is being executed when OpenGL answers that it
// compiles no list or one in COMPILE mode.
bool outside_executed_primitive() {
  GLint mode = kUnanswered;
  glGetIntegerv(GL_LIST_MODE, &mode);
  return mode != kUnanswered && mode != GL_COMPILE_AND_EXECUTE;
}

// Records the arrays anew when OpenGL answers every query without an error; otherwise
// keeps the record, and the arrays in `may_enable` count as enabled. The error flag is
// read only outside an executed primitive, a pending error kept for the script first.
void record(ArrayBits may_enable) {
  bool reads_errors = outside_executed_primitive();
  if (reads_errors) keep_pending_gl_error();
  ClientRecord now;
  bool answered = read_record(&now);
  if (reads_errors && own_calls_failed()) answered = false;
  ClientRecord& record = client_record();
  if (answered) {
    record = now;
    return;
  }
  record.answered = false;
  record.count_as_enabled(may_enable);
}

std::size_t type_size(GLenum type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT: return 4;
    default: return 8;  // GL_DOUBLE, and the widest for anything else
  }
}

// How many vertices, from the first, the held array that `r` points into holds in full.
long long vertices_held(RecordedArray const& r) {
  if (r.size <= 0 || r.stride < 0) return 0;
  long long element = static_cast<long long>(type_size(static_cast<GLenum>(r.type))) * r.size;
  long long step = r.stride ? r.stride : element;
  long long bytes = static_cast<long long>(held_bytes_from(r.pointer));
  return bytes < element ? 0 : (bytes - element) / step + 1;
}

// Where glEnable of an array name may be compiled: the list OpenGL names, else (where it
// does not answer) under 0, which names no list and is never deleted.
void note_compiled_enable(ArrayBits bits) {
  GLint list = kUnanswered;
  glGetIntegerv(GL_LIST_INDEX, &list);
  if (list == 0) return;
  list_enables()[list == kUnanswered ? 0 : static_cast<GLuint>(list)] |= bits;
}

}  // namespace

void record_client_arrays() { record(0); }

void client_array_switched(GLenum cap, bool on) {
  ArrayBits bits = on ? bits_of(cap) : 0;
  if (on) note_compiled_enable(bits);
  record(bits);
}

void enable_client_state(GLenum array) {
  glEnableClientState(array);
  record(bits_of(array));
}

void disable_client_state(GLenum array) {
  glDisableClientState(array);
  record(0);
}

// What the stack brings back is known only from OpenGL's answer.
void pop_client_attrib() {
  glPopClientAttrib();
  record(kEveryArray);
}

// A list may leave a primitive open, and a query inside it would record an error of the
// binding's own, so the arrays the lists may enable count as enabled, without asking,
// until OpenGL is asked next.
void lists_called() {
  ListsWereCalled();
  ArrayBits bits = lists_may_enable();
  if (!bits) return;
  ClientRecord& record = client_record();
  record.answered = false;
  record.count_as_enabled(bits);
}

// OpenGL refuses glDeleteLists inside an executed primitive and for a negative range,
// and a list being compiled is made at glEndList whatever was deleted before.
void delete_lists(GLuint list, GLsizei range) {
  glDeleteLists(list, range);
  if (range < 0 || !outside_executed_primitive()) return;
  GLint compiled = 0;
  glGetIntegerv(GL_LIST_INDEX, &compiled);
  unsigned long long end = static_cast<unsigned long long>(list) + static_cast<unsigned long long>(range);
  auto& lists = list_enables();
  for (auto i = lists.lower_bound(std::max(list, 1u)); i != lists.end() && i->first < end;)
    i = i->first == static_cast<GLuint>(compiled) ? std::next(i) : lists.erase(i);
}

void call_list(GLuint list) {
  glCallList(list);
  lists_called();
}

// Inside a primitive glBegin is refused with the error a query there records, so asking
// first changes nothing that a script reads.
void begin(GLenum mode) {
  if (!client_record().answered) record(0);
  BeginPrimitive(mode);
}

// After glEnd no primitive is being executed: OpenGL answers again.
void end() {
  EndPrimitive();
  if (!client_record().answered) record(0);
}

bool client_arrays_cover(long long lowest, long long highest) {
  if (highest < lowest) return true;
  ClientRecord const& record = client_record();
  if (record.unsettable_enabled) return false;
  for (RecordedArray const& r : record.arrays)
    if (r.enabled && (lowest < 0 || highest >= vertices_held(r))) return false;
  return true;
}

}  // namespace gl_binding
