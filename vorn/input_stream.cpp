// Opens files for the loaders and reads them in pieces or whole.
#include "vorn/input_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "vorn/log.h"

namespace {

// Grows the buffer's room to a power of two that holds `size` bytes. Since kMaxBytes is
// one too, the room never goes past it, and a copy on growing holds at most half of it.
void makeRoom(std::vector<unsigned char>* data, size_t size) {
  if (size <= data->capacity()) return;
  size_t room = 65536;
  while (room < size) room *= 2;
  data->reserve(std::min(room, InputStream::kMaxBytes));
}

}  // namespace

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
  if (n < size && std::ferror(file_)) fail();
  // Bytes handed out by a stream that cannot seek are gone from it: GetData starts with them.
  if (IsOk() && !seekable_ && !data_read_) keep(buffer, n);
  return IsOk() ? n : 0;
}

std::vector<unsigned char> const& InputStream::GetData() const {
  if (data_read_ || !IsOk()) return data_;
  data_read_ = true;
  if (seekable_) {
    if (std::fseek(file_, 0, SEEK_SET) != 0) {
      fail();
      return data_;
    }
    // One read of the size the file has now, then whatever it has grown by. A device
    // such as /dev/zero seeks but tells no size: only the bound ends its reading.
    struct stat info;
    if (fstat(fileno(file_), &info) == 0 && info.st_size > 0) {
      if (static_cast<uintmax_t>(info.st_size) > kMaxBytes) {
        failAsTooLong();
        return data_;
      }
      data_.resize(static_cast<size_t>(info.st_size));
    }
    data_.resize(Read(data_.data(), data_.size()));
  }
  // A stream that cannot seek goes on from what Read has handed out so far.
  unsigned char block[65536];
  while (size_t n = Read(block, sizeof block)) keep(block, n);
  return data_;
}

std::vector<unsigned char> InputStream::TakeData() const {
  GetData();
  std::vector<unsigned char> taken;
  taken.swap(data_);
  return taken;
}

void InputStream::keep(void const* bytes, size_t size) const {
  if (size > kMaxBytes - data_.size()) {
    failAsTooLong();
    return;
  }
  makeRoom(&data_, data_.size() + size);
  unsigned char const* begin = static_cast<unsigned char const*>(bytes);
  data_.insert(data_.end(), begin, begin + size);
}

void InputStream::failAsTooLong() const {
  LOGF("Cannot read %s: it is longer than %zu bytes, the most a file may have\n", path_.c_str(), kMaxBytes);
  fail();
}

// A failed stream gives no bytes and holds no memory for them.
void InputStream::fail() const {
  failed_ = true;
  std::vector<unsigned char>().swap(data_);
}
