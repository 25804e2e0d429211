// Opens files for the loaders and reads them in pieces or whole.
#include "vorn/input_stream.h"

#include <sys/stat.h>
#include <unistd.h>

InputStream::InputStream(std::string const& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return;
  // A directory opens but gives no bytes: treat it as a file that is not there.
  struct stat info;
  if (fstat(fileno(file_), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
    return;
  }
  // A FIFO or a pipe cannot go back to its start.
  seekable_ = lseek(fileno(file_), 0, SEEK_CUR) >= 0;
}

InputStream::~InputStream() {
  if (file_) std::fclose(file_);
}

size_t InputStream::Read(void* buffer, size_t size) const {
  if (!IsOk()) return 0;
  size_t n = std::fread(buffer, 1, size, file_);
  if (n < size && std::ferror(file_)) failed_ = true;
  // Bytes handed out by a stream that cannot seek are gone from it: GetData starts with them.
  if (!seekable_ && !data_read_) {
    unsigned char const* bytes = static_cast<unsigned char const*>(buffer);
    data_.insert(data_.end(), bytes, bytes + n);
  }
  return n;
}

std::vector<unsigned char> const& InputStream::GetData() const {
  if (data_read_ || !IsOk()) return data_;
  data_read_ = true;
  if (seekable_) {
    if (std::fseek(file_, 0, SEEK_SET) != 0) {
      failed_ = true;
      return data_;
    }
    // One read of the size the file has now, then whatever it has grown by.
    struct stat info;
    if (fstat(fileno(file_), &info) == 0 && info.st_size > 0) data_.resize(static_cast<size_t>(info.st_size));
    data_.resize(Read(data_.data(), data_.size()));
  }
  // A stream that cannot seek goes on from what Read has handed out so far.
  unsigned char block[65536];
  while (size_t n = Read(block, sizeof block)) data_.insert(data_.end(), block, block + n);
  if (failed_) data_.clear();
  return data_;
}
