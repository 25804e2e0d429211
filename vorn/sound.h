// Sound: samples decoded from WAV, FLAC, Ogg Vorbis or CAF and played through OpenAL.
#pragma once

class InputStream;

// A handle to one playing sound. Copies refer to the same sound; dropping a handle
// neither stops nor frees it. A default-constructed handle refers to no sound.
class SoundSource {
 public:
  SoundSource() = default;
  // Stops the sound at once; does nothing when it has already stopped.
  void Stop();
  // True once the sound has ended by itself or been stopped (or never played).
  bool IsStopped() const;

 private:
  friend class SoundSample;
  SoundSource(unsigned slot, unsigned generation) : slot_(slot), generation_(generation) {}
  unsigned slot_ = 0;
  unsigned generation_ = 0;  // 0 never names a sound
};

// A decoded sound, ready to play any number of times at once.
class SoundSample {
 public:
  // A new sample from the stream's bytes with every sample value scaled by `volume`
  // (values past full scale are clipped; a volume that is not a positive number gives
  // silence), or null when the bytes are no sound with at least one frame. With
  // `required` such a stream is a fatal framework error instead. Without a sound
  // device the sample is still decoded and checked, and plays silently.
  static SoundSample* Load(InputStream const& stream, bool required, float volume);
  ~SoundSample();
  SoundSample(SoundSample const&) = delete;
  SoundSample& operator=(SoundSample const&) = delete;

  // Starts the sample once, or over and over with `loop`. With `exclusive` the sounds
  // this sample is still playing stop first. Without a device, or when the device has
  // no voice left, the returned handle is already stopped.
  SoundSource Play(bool loop, bool exclusive) const;

 private:
  SoundSample() = default;
  unsigned buffer_ = 0;  // the OpenAL buffer; 0 when there is no device
  unsigned device_epoch_ = 0;
};
