// Sounds by name: the sample cache keyed by name and volume step, and the sources
// started by PlaySound_Core, kept so that shut-down can stop them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vorn/sound.h"

extern std::map<std::pair<std::string, float>, SoundSample*> sounds;
extern std::vector<SoundSource> ss;

// The volume raised to the next multiple of 1/16: the volume a sample is loaded at.
float volumeStep(float volume);

// The sample of "data/" + name with the first of ".caf", ".ogg", ".wav", ".flac" that
// loads; no such file is a failed engine check with the name as its message.
SoundSample* SSLoad(std::string const& name, float volume);

// Drops finished kept sources, then plays the cached (or newly loaded) sample.
SoundSource SoundCore(std::string const& sname, float volume, bool loop);

// Lua ControlSound_Core: the source goes to the script, the engine keeps no copy.
SoundSource ControllableSound(std::string const& name, float volume, bool loop);

// Lua PlaySound_Core: plays once and keeps the source.
void DoASound(std::string const& name, float volume);

// Stops every kept source and frees every cached sample.
void clean_up_sounds();
