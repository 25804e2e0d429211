// Script-owned OpenGL object handles and the frame loop's deferred deletions.
#pragma once

#include <string>
#include <vector>

// Each handle creates one OpenGL object and, when destroyed, queues its name instead
// of deleting it: handles die inside garbage collection, where no OpenGL call belongs.
// The frame loop deletes the queued names once per pass (runDeferredDeletions).
class GlShader {
 public:
  // "VERTEX_SHADER" or "FRAGMENT_SHADER", exactly; any other type fails the engine check.
  explicit GlShader(std::string const& type);
  ~GlShader();
  GlShader(GlShader const&) = delete;
  GlShader& operator=(GlShader const&) = delete;
  int get() const { return gl_name; }

 private:
  int gl_name;
};

class GlProgram {
 public:
  GlProgram();
  ~GlProgram();
  GlProgram(GlProgram const&) = delete;
  GlProgram& operator=(GlProgram const&) = delete;
  int get() const { return gl_name; }

 private:
  int gl_name;
};

class GlListID {
 public:
  GlListID();
  ~GlListID();
  GlListID(GlListID const&) = delete;
  GlListID& operator=(GlListID const&) = delete;
  int get() const { return gl_name; }

 private:
  int gl_name;
};

// Names of destroyed handles, in the order of destruction, until the next deletion step.
extern std::vector<int> to_delete_lists;
extern std::vector<int> to_delete_shaders;
extern std::vector<int> to_delete_programs;
