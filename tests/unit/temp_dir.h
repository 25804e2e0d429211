// A fresh directory under /tmp for one test, removed with everything in it afterwards.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/lumen-unit-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  TempDir(TempDir const&) = delete;
  TempDir& operator=(TempDir const&) = delete;

  std::string const& path() const { return path_; }
  std::string file(std::string const& name) const { return path_ + "/" + name; }

  // Writes `text` to `name`, executable when `program`.
  void write(std::string const& name, std::string const& text, bool program = false) const {
    std::ofstream(file(name)) << text;
    if (program) chmod(file(name).c_str(), 0755);
  }

 private:
  std::string path_;
};

inline std::string readFile(std::string const& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool fileExists(std::string const& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}
