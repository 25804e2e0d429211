// Hooks of the sound code: the decoder behind SoundSample::Load, and the device's
// release at shut-down; not for the engine.
#pragma once

#include <vector>

namespace vorn_detail {

// Interleaved 16-bit frames of one or two channels.
struct DecodedSound {
  std::vector<short> frames;
  int channels = 0;
  int rate = 0;
};

// Decodes a WAV, FLAC, Ogg Vorbis or CAF file held in memory, scaling every value by
// `gain` and clipping at full scale; sounds of more than two channels are mixed down to
// one. False for bytes that are no sound or decode to no frame at all.
bool decodeSound(std::vector<unsigned char> const& bytes, float gain, DecodedSound* out);

// Stops every sound and closes the device; the next load opens it again.
void closeSoundDevice();

}  // namespace vorn_detail
