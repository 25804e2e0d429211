// Shared by the sound tests: a private working directory, sound files written by hand
// or by sox, and OpenAL Soft's null device (the machine has no sound card).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "vorn/sound_internal.h"

namespace sound_test {

// A mono 16-bit PCM WAV of a square wave; `claimed_bytes` overrides the data size the
// header states (0: the true size).
inline std::vector<unsigned char> squareWav(int frames, int rate = 22050, uint32_t claimed_bytes = 0) {
  std::vector<unsigned char> out;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xff); };
  auto put16 = [&](uint16_t v) { out.push_back(v & 0xff); out.push_back(v >> 8); };
  auto tag = [&](char const* t) { out.insert(out.end(), t, t + 4); };
  uint32_t data_bytes = static_cast<uint32_t>(frames) * 2;
  tag("RIFF"); put32(36 + (claimed_bytes ? claimed_bytes : data_bytes)); tag("WAVE");
  tag("fmt "); put32(16); put16(1); put16(1); put32(rate); put32(rate * 2); put16(2); put16(16);
  tag("data"); put32(claimed_bytes ? claimed_bytes : data_bytes);
  for (int i = 0; i < frames; ++i) put16(static_cast<uint16_t>((i / 25) % 2 ? 12000 : -12000));
  return out;
}

inline void writeFile(std::string const& path, std::vector<unsigned char> const& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> readFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// A sine tone written by sox in the format its extension names.
inline void soxTone(std::string const& path, double seconds) {
  std::string command = "sox -n -r 22050 -c 1 '" + path + "' synth " + std::to_string(seconds) +
                        " sine 440 vol 0.5 2>/dev/null";
  ASSERT_EQ(0, std::system(command.c_str())) << command;
}

// Each test runs in a fresh directory of its own with an empty data/ and the null device.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 1);
    char pattern[] = "/tmp/sound-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    dir_ = pattern;
    ASSERT_EQ(0, chdir(dir_.c_str()));
    ASSERT_EQ(0, system("mkdir data"));
  }
  void TearDown() override {
    vorn_detail::closeSoundDevice();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  std::string dir_;
};

}  // namespace sound_test
