// The framework's samples and source handles: decoding every supported format, refusing
// damaged files without crashing, and handles that stay safe after their sound is gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "tests/unit/sound_fixture.h"
#include "vorn/input_stream.h"
#include "vorn/log.h"
#include "vorn/sound.h"

namespace sound_test {
namespace {

std::unique_ptr<SoundSample> load(std::string const& path, float volume = 1.0f) {
  return std::unique_ptr<SoundSample>(SoundSample::Load(InputStream(path), false, volume));
}

void waitSeconds(double seconds) { usleep(static_cast<useconds_t>(seconds * 1e6)); }

TEST_F(SoundTest, EveryFormatSoxWritesLoadsAndPlays) {
  for (char const* extension : {".wav", ".flac", ".ogg", ".caf"}) {
    SCOPED_TRACE(extension);
    std::string path = std::string("tone") + extension;
    soxTone(path, 0.2);
    auto sample = load(path);
    ASSERT_TRUE(sample);
    SoundSource source = sample->Play(false, false);
    EXPECT_FALSE(source.IsStopped());
    source.Stop();
    EXPECT_TRUE(source.IsStopped());
  }
}

// Damaged files must never crash; where the outcome is not obvious (a compressed
// stream cut short) either a sample or null will do.
TEST_F(SoundTest, DamagedOrEmptyFilesGiveNullAndTruncatedDataKeepsWhatIsThere) {
  std::vector<unsigned char> wav = squareWav(4000);
  std::vector<unsigned char> garbage(5000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<unsigned char>(i * 7919 % 251);
  soxTone("tone.ogg", 0.3);
  soxTone("tone.flac", 0.3);
  std::vector<unsigned char> ogg = readFile("tone.ogg"), flac = readFile("tone.flac");
  struct Case {
    char const* name;
    std::vector<unsigned char> bytes;
    std::optional<bool> loads;
  } cases[] = {
      {"empty", {}, false},
      {"random bytes", garbage, false},
      {"cut inside the header", std::vector<unsigned char>(wav.begin(), wav.begin() + 30), false},
      {"header without frames", squareWav(0), false},
      {"data cut short", std::vector<unsigned char>(wav.begin(), wav.begin() + 3000), true},
      {"header claims a gigabyte", squareWav(2000, 22050, 1u << 30), true},
      {"ogg cut in half", std::vector<unsigned char>(ogg.begin(), ogg.begin() + ogg.size() / 2), {}},
      {"flac cut in half", std::vector<unsigned char>(flac.begin(), flac.begin() + flac.size() / 2), {}},
      {"wav header over ogg pages", [&] {
         std::vector<unsigned char> mixed(wav.begin(), wav.begin() + 44);
         mixed.insert(mixed.end(), ogg.begin(), ogg.end());
         return mixed;
       }(), {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("case.wav", c.bytes);
    auto sample = load("case.wav");
    if (c.loads) {
      EXPECT_EQ(*c.loads, sample != nullptr);
    }
    if (sample) sample->Play(false, false).Stop();
  }
  EXPECT_FALSE(load("no-such-file.wav"));
}

TEST_F(SoundTest, RequiredLoadOfABrokenFileIsAFatalFrameworkError) {
  writeFile("broken.wav", std::vector<unsigned char>(100, 0x55));
  EXPECT_DEATH(
      {
        LogToFunction([](std::string const& line) { std::fputs(line.c_str(), stderr); }, false);
        SoundSample::Load(InputStream("broken.wav"), true, 1.0f);
      },
      "Cannot load the sound broken.wav");
}

TEST_F(SoundTest, SoundEndsByItselfAndLoopingOneDoesNot) {
  writeFile("short.wav", squareWav(1100));  // 50 ms
  auto sample = load("short.wav");
  ASSERT_TRUE(sample);
  SoundSource once = sample->Play(false, false);
  SoundSource looping = sample->Play(true, false);
  waitSeconds(0.4);
  EXPECT_TRUE(once.IsStopped());
  EXPECT_FALSE(looping.IsStopped());
  looping.Stop();
  EXPECT_TRUE(looping.IsStopped());
}

TEST_F(SoundTest, CopiesShareTheSoundAndOldHandlesNeverReachANewerOne) {
  writeFile("long.wav", squareWav(44100));
  auto sample = load("long.wav");
  ASSERT_TRUE(sample);
  EXPECT_TRUE(SoundSource().IsStopped());
  SoundSource().Stop();  // a handle of nothing does nothing

  SoundSource first = sample->Play(false, false);
  SoundSource copy = first;
  copy.Stop();
  EXPECT_TRUE(first.IsStopped());
  // The next sound may reuse the freed voice; the old handles must not touch it.
  SoundSource second = sample->Play(false, false);
  first.Stop();
  EXPECT_FALSE(second.IsStopped());
}

TEST_F(SoundTest, ExclusivePlayStopsTheSampleOwnSoundsOnly) {
  writeFile("a.wav", squareWav(44100));
  writeFile("b.wav", squareWav(44100));
  auto a = load("a.wav"), b = load("b.wav");
  SoundSource a1 = a->Play(true, false);
  SoundSource b1 = b->Play(true, false);
  SoundSource a2 = a->Play(false, true);
  EXPECT_TRUE(a1.IsStopped());
  EXPECT_FALSE(b1.IsStopped());
  EXPECT_FALSE(a2.IsStopped());
}

TEST_F(SoundTest, SoundsOfADeletedSamplePlayOnUntilStoppedOrEnded) {
  writeFile("long.wav", squareWav(44100));
  writeFile("short.wav", squareWav(1100));
  auto looping_sample = load("long.wav");
  auto short_sample = load("short.wav");
  SoundSource looping = looping_sample->Play(true, false);
  SoundSource once = short_sample->Play(false, false);
  looping_sample.reset();
  short_sample.reset();
  usleep(300000);
  EXPECT_FALSE(looping.IsStopped());
  EXPECT_TRUE(once.IsStopped());
  looping.Stop();
  EXPECT_TRUE(looping.IsStopped());
  // The freed names may come back for new samples and sounds; all of it still works.
  auto again = load("long.wav");
  SoundSource fresh = again->Play(false, false);
  EXPECT_FALSE(fresh.IsStopped());
  EXPECT_TRUE(looping.IsStopped());
}

// OpenAL Soft reads its driver list once per process: this test needs a process of its
// own, as CTest gives every test.
TEST_F(SoundTest, WithoutADeviceSamplesStillDecodeAndPlaySilently) {
  setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
  writeFile("tone.wav", squareWav(4000));
  writeFile("bad.wav", std::vector<unsigned char>(100, 0x55));
  auto sample = load("tone.wav");
  ASSERT_TRUE(sample);
  EXPECT_TRUE(sample->Play(true, false).IsStopped());
  EXPECT_FALSE(load("bad.wav"));
}

}  // namespace
}  // namespace sound_test
