// Opens files for the loaders and reads them in pieces or whole.
#include "vorn/input_stream.h"

#include <sys/stat.h>

InputStream::InputStream(std::string const& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return;
  // A directory opens but gives no bytes: treat it as a file that is not there.
  struct stat info;
  if (fstat(fileno(file_), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

InputStream::~InputStream() {
  if (file_) std::fclose(file_);
}

size_t InputStream::Read(void* buffer, size_t size) const {
  if (!IsOk()) return 0;
  size_t n = std::fread(buffer, 1, size, file_);
  if (n < size && std::ferror(file_)) failed_ = true;
  return n;
}

std::vector<unsigned char> const& InputStream::GetData() const {
  if (data_read_ || !IsOk()) return data_;
  data_read_ = true;
  if (std::fseek(file_, 0, SEEK_SET) != 0) {
    failed_ = true;
    return data_;
  }
  // One read of the size the file has now, then whatever it has grown by.
  struct stat info;
  if (fstat(fileno(file_), &info) == 0 && info.st_size > 0) data_.resize(static_cast<size_t>(info.st_size));
  data_.resize(Read(data_.data(), data_.size()));
  unsigned char block[65536];
  while (size_t n = Read(block, sizeof block)) data_.insert(data_.end(), block, block + n);
  if (failed_) data_.clear();
  return data_;
}
