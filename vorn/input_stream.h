// A file read whole into memory, for the loaders of fonts, images and sounds.
#pragma once

#include <string>
#include <vector>

class InputStream {
 public:
  explicit InputStream(std::string const& path);
  bool IsOk() const { return ok_; }
  std::string const& GetPath() const { return path_; }
  std::vector<unsigned char> const& GetData() const { return data_; }

 private:
  std::string path_;
  std::vector<unsigned char> data_;
  bool ok_ = false;
};
