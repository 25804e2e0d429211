// Reads a whole file into memory.
#include "vorn/input_stream.h"

#include <cstdio>

InputStream::InputStream(std::string const& path) : path_(path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data_.insert(data_.end(), buffer, buffer + n);
  ok_ = !std::ferror(f);
  std::fclose(f);
}
