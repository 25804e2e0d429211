// A file opened for the loaders of fonts, images and sounds: decoders that stream take
// it piece by piece, the others take it whole.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

class InputStream {
 public:
  // Opens the file; nothing is read yet.
  explicit InputStream(std::string const& path);
  ~InputStream();
  InputStream(InputStream const&) = delete;
  InputStream& operator=(InputStream const&) = delete;

  // False when the file did not open (or is a directory) or a read from it failed.
  bool IsOk() const { return file_ && !failed_; }
  std::string const& GetPath() const { return path_; }

  // Reads up to `size` bytes from where the previous Read ended, from the file's start
  // at first; fewer at the end of the file or after a failed read.
  size_t Read(void* buffer, size_t size) const;

  // The whole file, read on the first call; empty when it cannot be read. A FIFO or a
  // pipe gives the same bytes, those that Read handed out before included.
  std::vector<unsigned char> const& GetData() const;

 private:
  // Reading moves only the read position, so a loader handed a const stream reads it.
  std::string path_;
  std::FILE* file_ = nullptr;
  bool seekable_ = true;
  // The whole file once GetData has read it; before that, for a stream that cannot seek,
  // the bytes that Read has handed out.
  mutable std::vector<unsigned char> data_;
  mutable bool data_read_ = false;
  mutable bool failed_ = false;
};
