// The sound cache: samples loaded by name at a volume step, and the kept sources.
#include "zemble/sound.h"

#include <cmath>

#include "vorn/input_stream.h"
#include "zemble/core_lua.h"
#include "zemble/debug.h"

using std::make_pair;

std::map<std::pair<std::string, float>, SoundSample*> sounds;
std::vector<SoundSource> ss;

namespace {

// Removes the kept sources whose sounds have ended; each source is tested once.
void purgeStoppedSources() {
  for (size_t i = 0; i < ss.size();) {
    if (ss[i].IsStopped()) {
      ss[i].Stop();
      ss.erase(ss.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

}  // namespace

float volumeStep(float volume) {
  // NaN would break the cache's key ordering; it plays as silence instead.
  if (std::isnan(volume)) return 0;
  return std::ceil(volume * 16.0f) * 0.0625f;
}

SoundSample* SSLoad(std::string const& name, float volume) {
  static char const* const extensions[] = {".caf", ".ogg", ".wav", ".flac"};
  for (char const* extension : extensions) {
    InputStream stream("data/" + name + extension);
    if (SoundSample* sample = SoundSample::Load(stream, false, volume)) return sample;
  }
  CHECK(0, "%s", name.c_str());
  return nullptr;
}

SoundSource SoundCore(std::string const& sname, float volume, bool loop) {
  purgeStoppedSources();
  float vol = volumeStep(volume);
  SoundSample*& sample = sounds[make_pair(sname, vol)];
  if (!sample) sample = SSLoad(sname, vol);
  if (!sample) {
    meltdown();
    CHECK(sounds[make_pair(sname, vol)]);
  }
  return sample->Play(loop, false);
}

SoundSource ControllableSound(std::string const& name, float volume, bool loop) {
  return SoundCore(name, volume, loop);
}

void DoASound(std::string const& name, float volume) { ss.push_back(SoundCore(name, volume, false)); }

void clean_up_sounds() {
  for (SoundSource& source : ss) source.Stop();
  ss.clear();
  for (auto& entry : sounds) delete entry.second;
  sounds.clear();
}
