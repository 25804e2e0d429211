// A file opened for the loaders of fonts, images and sounds: decoders that stream take
// it piece by piece, the others take it whole.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

class InputStream {
 public:
  // The most bytes a file read whole may have, and a stream that cannot seek may hand
  // out (those are kept for GetData): 2 GiB, above the largest image the loaders take
  // (16384 pixels square, 1 GiB at four bytes a pixel) and an hour of CD-quality WAV.
  // A file that never ends, such as /dev/zero or a FIFO with an endless writer, fails
  // there instead of taking memory without limit.
  static size_t const kMaxBytes = size_t(2) << 30;

  // Opens the file; nothing is read yet.
  explicit InputStream(std::string const& path);
  ~InputStream();
  InputStream(InputStream const&) = delete;
  InputStream& operator=(InputStream const&) = delete;

  // False when the file did not open (or is a directory), a read from it failed, or it
  // went past kMaxBytes where that counts.
  bool IsOk() const { return file_ && !failed_; }
  std::string const& GetPath() const { return path_; }

  // Reads up to `size` bytes from where the previous Read ended, from the file's start
  // at first; fewer at the end of the file or after a failed read.
  size_t Read(void* buffer, size_t size) const;

  // The whole file, read on the first call; empty when it cannot be read or is longer
  // than kMaxBytes, which is logged with the file's name. A FIFO or a pipe gives the
  // same bytes, those that Read handed out before included.
  std::vector<unsigned char> const& GetData() const;
  // The same bytes as GetData, handed over without a copy: the stream keeps none of them,
  // and GetData is empty afterwards.
  std::vector<unsigned char> TakeData() const;

 private:
  // Appends to data_ within kMaxBytes; past it, fails the stream.
  void keep(void const* bytes, size_t size) const;
  void failAsTooLong() const;
  void fail() const;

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
