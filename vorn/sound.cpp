// Samples and sources over OpenAL Soft: the device, opened on first use, and the table
// of voices that source handles refer to.
#include "vorn/sound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vorn/input_stream.h"
#include "vorn/log.h"
#include "vorn/sound_internal.h"

namespace {

struct Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool tried = false;   // a failed open is not retried until the next shut-down
  unsigned epoch = 0;   // counts the opens; buffers of an earlier device are gone
};

Device device;

// One OpenAL source that a SoundSource handle may name. The generation changes each
// time the slot is reused, so an old handle never reaches a newer sound.
struct Voice {
  ALuint source = 0;
  ALuint buffer = 0;
  unsigned generation = 0;
  bool live = false;
};

std::vector<Voice> voices;
unsigned last_generation = 0;

// Buffers of deleted samples whose sounds still play: OpenAL cannot delete a buffer in
// use, and a sample's sounds play on after it is gone, so the buffer goes with the last.
std::vector<ALuint> orphaned_buffers;

bool openDevice() {
  if (device.context) return true;
  if (device.tried) return false;
  device.tried = true;
  device.device = alcOpenDevice(nullptr);
  if (device.device) device.context = alcCreateContext(device.device, nullptr);
  if (device.context && alcMakeContextCurrent(device.context)) {
    ++device.epoch;
    return true;
  }
  if (device.context) alcDestroyContext(device.context);
  if (device.device) alcCloseDevice(device.device);
  device.context = nullptr;
  device.device = nullptr;
  LOGF("No sound device could be opened: sounds are silent\n");
  return false;
}

bool bufferInUse(ALuint buffer) {
  for (Voice const& voice : voices)
    if (voice.live && voice.buffer == buffer) return true;
  return false;
}

void deleteOrphanIfUnused(ALuint buffer) {
  auto orphan = std::find(orphaned_buffers.begin(), orphaned_buffers.end(), buffer);
  if (orphan == orphaned_buffers.end() || bufferInUse(buffer)) return;
  alDeleteBuffers(1, &buffer);
  orphaned_buffers.erase(orphan);
}

void releaseVoice(Voice& voice) {
  ALuint buffer = voice.buffer;
  alSourceStop(voice.source);
  alSourcei(voice.source, AL_BUFFER, 0);
  alDeleteSources(1, &voice.source);
  voice.source = 0;
  voice.buffer = 0;
  voice.live = false;
  deleteOrphanIfUnused(buffer);
}

Voice* findVoice(unsigned slot, unsigned generation) {
  if (slot >= voices.size()) return nullptr;
  Voice& voice = voices[slot];
  return voice.live && voice.generation == generation ? &voice : nullptr;
}

bool hasEnded(Voice const& voice) {
  ALint state = AL_STOPPED;
  alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
  return state == AL_STOPPED;
}

// Frees the OpenAL sources of sounds that have ended, so that sounds whose handles
// were dropped do not use up the device's sources.
void reapEndedVoices() {
  for (Voice& voice : voices)
    if (voice.live && hasEnded(voice)) releaseVoice(voice);
}

void releaseVoicesOf(ALuint buffer) {
  for (Voice& voice : voices)
    if (voice.live && voice.buffer == buffer) releaseVoice(voice);
}

unsigned freeSlot() {
  for (unsigned i = 0; i < voices.size(); ++i)
    if (!voices[i].live) return i;
  voices.emplace_back();
  return static_cast<unsigned>(voices.size() - 1);
}

// A new OpenAL buffer holding the frames, or 0 when the device refuses them.
ALuint makeBuffer(vorn_detail::DecodedSound const& sound) {
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) return 0;
  ALenum format = sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  alBufferData(buffer, format, sound.frames.data(), static_cast<ALsizei>(sound.frames.size() * sizeof(short)),
               sound.rate);
  if (alGetError() == AL_NO_ERROR) return buffer;
  alDeleteBuffers(1, &buffer);
  return 0;
}

}  // namespace

namespace vorn_detail {

void closeSoundDevice() {
  if (device.context) {
    for (Voice& voice : voices)
      if (voice.live) releaseVoice(voice);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(device.context);
    alcCloseDevice(device.device);
  }
  voices.clear();
  orphaned_buffers.clear();
  device.context = nullptr;
  device.device = nullptr;
  device.tried = false;
}

}  // namespace vorn_detail

void SoundSource::Stop() {
  if (Voice* voice = findVoice(slot_, generation_)) releaseVoice(*voice);
}

bool SoundSource::IsStopped() const {
  Voice const* voice = findVoice(slot_, generation_);
  return !voice || hasEnded(*voice);
}

SoundSample* SoundSample::Load(InputStream const& stream, bool required, float volume) {
  float gain = std::isfinite(volume) && volume > 0 ? volume : 0;
  vorn_detail::DecodedSound sound;
  if (!stream.IsOk() || !vorn_detail::decodeSound(stream.GetData(), gain, &sound)) {
    if (required) VORN_FATAL("Cannot load the sound " + stream.GetPath());
    return nullptr;
  }
  SoundSample* sample = new SoundSample;
  if (openDevice()) {
    sample->buffer_ = makeBuffer(sound);
    sample->device_epoch_ = device.epoch;
    if (!sample->buffer_) LOGF("The sound device refused %s: it plays silently\n", stream.GetPath().c_str());
  }
  return sample;
}

SoundSample::~SoundSample() {
  if (!buffer_ || !device.context || device_epoch_ != device.epoch) return;
  if (bufferInUse(buffer_))
    orphaned_buffers.push_back(buffer_);
  else
    alDeleteBuffers(1, &buffer_);
}

SoundSource SoundSample::Play(bool loop, bool exclusive) const {
  if (!buffer_ || !device.context || device_epoch_ != device.epoch) return SoundSource();
  reapEndedVoices();
  if (exclusive) releaseVoicesOf(buffer_);
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) {
    LOGF("No sound voice left: a sound is skipped\n");
    return SoundSource();
  }
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer_));
  alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(source);
  unsigned slot = freeSlot();
  voices[slot] = Voice{source, buffer_, ++last_generation, true};
  return SoundSource(slot, voices[slot].generation);
}
