// Decoding of sound files held in memory with libsndfile.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vorn/sound_internal.h"

namespace vorn_detail {

namespace {

// libsndfile's virtual I/O over a byte buffer: reading and seeking only.
struct MemoryFile {
  unsigned char const* data;
  sf_count_t size;
  sf_count_t position;
};

sf_count_t memoryLength(void* user) { return static_cast<MemoryFile*>(user)->size; }

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
  MemoryFile* file = static_cast<MemoryFile*>(user);
  sf_count_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
  file->position = std::clamp<sf_count_t>(base + offset, 0, file->size);
  return file->position;
}

sf_count_t memoryRead(void* destination, sf_count_t count, void* user) {
  MemoryFile* file = static_cast<MemoryFile*>(user);
  sf_count_t n = std::clamp<sf_count_t>(count, 0, file->size - file->position);
  // An empty file has no data pointer at all, and memcpy must not be handed one.
  if (n > 0) std::memcpy(destination, file->data + file->position, static_cast<size_t>(n));
  file->position += n;
  return n;
}

sf_count_t memoryWrite(void const*, sf_count_t, void*) { return 0; }

sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

short toSample(float value, float gain) {
  float scaled = value * gain;
  if (std::isnan(scaled)) return 0;  // damaged float data
  scaled = std::clamp(scaled, -1.0f, 1.0f);
  return static_cast<short>(std::lrint(scaled * 32767.0f));
}

// Appends one block of decoded frames, mixing more than two channels down to one.
void appendFrames(std::vector<float> const& block, sf_count_t frames, int channels, float gain,
                  std::vector<short>* out) {
  if (channels <= 2) {
    for (sf_count_t i = 0; i < frames * channels; ++i) out->push_back(toSample(block[i], gain));
    return;
  }
  for (sf_count_t frame = 0; frame < frames; ++frame) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) sum += block[frame * channels + c];
    out->push_back(toSample(sum / channels, gain));
  }
}

// Reads to the end of the stream in blocks, trusting no frame count from the header:
// a truncated or damaged file gives the frames that are really there.
void readAll(SNDFILE* file, int channels, float gain, std::vector<short>* out) {
  sf_count_t const block_frames = 4096;
  std::vector<float> block(static_cast<size_t>(block_frames * channels));
  sf_count_t got;
  while ((got = sf_readf_float(file, block.data(), block_frames)) > 0)
    appendFrames(block, got, channels, gain, out);
}

}  // namespace

bool decodeSound(std::vector<unsigned char> const& bytes, float gain, DecodedSound* out) {
  SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
  MemoryFile memory = {bytes.data(), static_cast<sf_count_t>(bytes.size()), 0};
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
  if (!file) return false;
  bool usable = info.channels > 0 && info.samplerate > 0;
  if (usable) {
    out->frames.clear();
    readAll(file, info.channels, gain, &out->frames);
    out->channels = info.channels == 2 ? 2 : 1;
    out->rate = info.samplerate;
  }
  sf_close(file);
  return usable && !out->frames.empty();
}

}  // namespace vorn_detail
