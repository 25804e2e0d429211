// The engine's sound cache: volume steps as keys, loading once per key, dropping finished
// kept sources, and shut-down stopping only the sources the engine kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "tests/unit/sound_fixture.h"
#include "vorn/log.h"
#include "zemble/sound.h"

namespace sound_test {
namespace {

TEST(SoundVolumeStep, RaisesToTheNextSixteenth) {
  struct Case {
    float volume, step;
  } cases[] = {{0.3f, 0.3125f}, {0.26f, 0.3125f}, {0.5f, 0.5f},   {0.9f, 0.9375f}, {0.95f, 1.0f},
               {1.0f, 1.0f},    {1.5f, 1.5f},     {0.01f, 0.0625f}, {0.0f, 0.0f},   {-0.1f, -0.0625f}};
  for (Case const& c : cases) EXPECT_EQ(c.step, volumeStep(c.volume)) << c.volume;
  EXPECT_EQ(0.0f, volumeStep(std::nanf("")));
}

class SoundCacheTest : public SoundTest {
 protected:
  void TearDown() override {
    clean_up_sounds();
    SoundTest::TearDown();
  }
};

TEST_F(SoundCacheTest, OneSamplePerNameAndStepLoadedOnFirstUse) {
  writeFile("data/tone.wav", squareWav(22050));
  writeFile("data/other.wav", squareWav(22050));
  DoASound("tone", 0.26f);
  ASSERT_EQ(1u, sounds.size());
  SoundSample* first = sounds.begin()->second;
  EXPECT_EQ("tone", sounds.begin()->first.first);
  EXPECT_EQ(0.3125f, sounds.begin()->first.second);

  // Later calls at the same step reuse the sample: the file is not read again.
  std::remove("data/tone.wav");
  DoASound("tone", 0.3f);
  ControllableSound("tone", 0.3125f, false);
  EXPECT_EQ(1u, sounds.size());
  EXPECT_EQ(first, (sounds[{"tone", 0.3125f}]));

  writeFile("data/tone.wav", squareWav(22050));
  DoASound("tone", 0.5f);
  DoASound("other", 0.3f);
  EXPECT_EQ(3u, sounds.size());
  EXPECT_NE(first, (sounds[{"tone", 0.5f}]));
  EXPECT_EQ(4u, ss.size());  // ControllableSound keeps nothing
}

TEST_F(SoundCacheTest, NamesMayReachIntoSubdirectories) {
  ASSERT_EQ(0, system("mkdir data/sfx"));
  writeFile("data/sfx/hit.flac", {});  // an empty flac loads nothing, the wav does
  soxTone("data/sfx/hit.wav", 0.1);
  DoASound("sfx/hit", 1.0f);
  EXPECT_EQ(1u, sounds.count({"sfx/hit", 1.0f}));
}

TEST_F(SoundCacheTest, EachPlayDropsEveryFinishedKeptSource) {
  writeFile("data/short.wav", squareWav(1100));  // 50 ms
  writeFile("data/long.wav", squareWav(88200));  // 4 s
  DoASound("long", 1.0f);
  DoASound("short", 1.0f);
  DoASound("short", 1.0f);  // two finished neighbours after the long one
  DoASound("long", 1.0f);
  SoundSource first_long = ss[0];
  usleep(400000);
  DoASound("short", 1.0f);
  ASSERT_EQ(3u, ss.size());
  EXPECT_FALSE(ss[0].IsStopped());
  EXPECT_FALSE(ss[1].IsStopped());
  first_long.Stop();
  ControllableSound("short", 1.0f, false);
  EXPECT_EQ(2u, ss.size());
}

TEST_F(SoundCacheTest, CleanUpStopsKeptSourcesOnlyAndEmptiesBoth) {
  clean_up_sounds();  // nothing played: nothing to do
  EXPECT_TRUE(sounds.empty() && ss.empty());

  writeFile("data/long.wav", squareWav(88200));
  writeFile("data/loop.wav", squareWav(2000));
  DoASound("long", 1.0f);
  SoundSource kept = ss[0];
  SoundSource handed_out = ControllableSound("loop", 1.0f, true);

  clean_up_sounds();
  EXPECT_TRUE(kept.IsStopped());
  EXPECT_FALSE(handed_out.IsStopped());
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(ss.empty());
  handed_out.Stop();
}

void logToStderr(std::string const& line) { std::fputs(line.c_str(), stderr); }

TEST_F(SoundCacheTest, NoFileForTheNameFailsTheCheckWithTheNameAsMessage) {
  writeFile("data/bad%d.wav", std::vector<unsigned char>(64, 0x42));  // broken: loads nothing
  EXPECT_EXIT(
      {
        LogToFunction(logToStderr, false);
        DoASound("bad%d", 1.0f);
      },
      ::testing::ExitedWithCode(255), "Error at zemble/sound\\.cpp:[0-9]+ - 0\nbad%d");
}

}  // namespace
}  // namespace sound_test
