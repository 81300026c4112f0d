// Audio sources over the silent device (on the manual clock) and over SDL2_mixer with SDL's
// dummy driver.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/audio_source.hpp"
#include "engine/headless.hpp"
#include "engine/sdl/mixer_audio.hpp"

namespace engine {
namespace {

// One speaker node on a silent device that reads the headless engine's clock, so sound time passes
// only as a test advances it. Each test gets a fresh device, with an empty history and voice ids
// that start over.
class AudioSourceTest : public ::testing::Test {
 protected:
  AudioSourceTest() : device(std::make_shared<SilentAudioDevice>(&headless.clock())) {
    source = headless.engine().create_node("speaker")->add_component<AudioSource>(device);
  }
  // Has to stay ahead of the device: members are built in declaration order, and the device's
  // initialiser takes the address of this engine's clock.
  Headless headless;
  std::shared_ptr<SilentAudioDevice> device;
  // Owned by its node, so the pointer is good only until that node is destroyed.
  AudioSource* source;
  AudioClipPtr music = SilentAudioDevice::make_clip("music", 10);
  AudioClipPtr click = SilentAudioDevice::make_clip("click", 0.5);
};

TEST_F(AudioSourceTest, PlaysOnceUntilTheClipEnds) {
  source->set_clip(click);
  source->play();
  EXPECT_TRUE(source->is_playing());
  headless.advance(0.4);
  EXPECT_TRUE(source->is_playing());
  // 0.4 + 0.2 = 0.6 s, past the clip's 0.5 s.
  headless.advance(0.2);
  EXPECT_FALSE(source->is_playing());
}

TEST_F(AudioSourceTest, LoopingPlaysUntilStopped) {
  source->set_clip(click);
  source->set_loop(true);
  source->play();
  // Six times the clip's length, so without the loop it would have ended long before.
  headless.advance(3);
  EXPECT_TRUE(source->is_playing());
  source->stop();
  EXPECT_FALSE(source->is_playing());
  EXPECT_TRUE(device->playing().empty());
}

TEST_F(AudioSourceTest, PauseHoldsThePlaceAndUnpauseGoesOn) {
  source->set_clip(click);
  source->play();
  headless.advance(0.3);
  source->pause();
  EXPECT_FALSE(source->is_playing());
  EXPECT_TRUE(source->is_paused());
  // Ten clip lengths go by while paused and none of it counts: 0.3 s are heard before, then 0.15
  // and 0.1 after, and only the last of these passes 0.5 s.
  headless.advance(5);
  source->unpause();
  EXPECT_TRUE(source->is_playing());
  headless.advance(0.15);
  EXPECT_TRUE(source->is_playing());  // 0.45 s heard
  headless.advance(0.1);
  EXPECT_FALSE(source->is_playing());
}

TEST_F(AudioSourceTest, VolumeAppliesToWhatPlaysAndIsClamped) {
  source->set_clip(music);
  source->set_volume(0.2f);
  source->play();
  EXPECT_FLOAT_EQ(device->history().back().volume, 0.2f);
  source->set_volume(0.05f);
  ASSERT_EQ(device->playing().size(), 1u);
  // 1 is the id of the first voice this device started; the new volume reaches it without another
  // play.
  EXPECT_FLOAT_EQ(device->volume(1), 0.05f);
  source->set_volume(3);
  EXPECT_FLOAT_EQ(source->volume(), 1);
  source->set_mute(true);
  EXPECT_FLOAT_EQ(device->volume(1), 0);
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheClipAndStopWithIt) {
  source->set_clip(music);
  source->play();
  source->set_volume(0.5f);
  source->play_one_shot(click, 0.5f);
  EXPECT_EQ(device->playing().size(), 2u);
  // The shot's own scale times the source's volume: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(device->history().back().volume, 0.25f);
  EXPECT_FALSE(device->history().back().loop);
  // Long enough for the 0.5 s click to end, far too short for the 10 s music.
  headless.advance(1);
  EXPECT_EQ(device->playing(), std::vector<std::string>{"music"});
  EXPECT_TRUE(source->is_playing());
  source->play_one_shot(click);
  source->stop();
  EXPECT_TRUE(device->playing().empty());
}

TEST_F(AudioSourceTest, NewClipStopsTheOldAndPlayRestarts) {
  source->set_clip(music);
  source->play();
  source->set_clip(music);  // the same clip: nothing changes
  EXPECT_TRUE(source->is_playing());
  source->set_clip(click);
  EXPECT_FALSE(source->is_playing());
  source->play();
  source->play();
  // The second play replaces the first voice; it does not add one on top.
  EXPECT_EQ(device->playing().size(), 1u);
  source->set_clip(nullptr);
  source->play();  // nothing to play: no error
  EXPECT_FALSE(source->is_playing());
}

TEST_F(AudioSourceTest, DisablingOrDestroyingTheSourceSilencesIt) {
  source->set_clip(music);
  source->set_loop(true);
  source->play();
  source->set_enabled(false);
  EXPECT_TRUE(device->playing().empty());
  source->set_enabled(true);
  // Started again so that destroying the node has a voice to silence.
  source->play();
  source->node().destroy();
  // The step lets a removal that waits for the frame take effect before the check.
  headless.step();
  EXPECT_TRUE(device->playing().empty());
}

TEST(SilentAudioDevice, LoadsOnlyFilesThatExist) {
  SilentAudioDevice d;
  std::string why;
  EXPECT_EQ(d.load("/nonexistent/x.oga", &why), nullptr);
  EXPECT_NE(why.find("not found"), std::string::npos);
  auto clip = d.load(theme_sound_path("bell"));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name, "bell");
  // Without a clock time stands still: what plays keeps playing.
  const VoiceId v = d.play(SilentAudioDevice::make_clip("x", 0.1), 1, false);
  EXPECT_TRUE(d.is_playing(v));
  // An id that was never handed out counts as not playing.
  EXPECT_FALSE(d.is_playing(v + 1));
}

TEST(AudioDevice, SourcesUseTheInstalledDevice) {
  auto d = std::make_shared<SilentAudioDevice>();
  AudioDevice::install(d);
  Headless h;
  auto* s = h.engine().create_node("s")->add_component<AudioSource>();
  s->set_clip(SilentAudioDevice::make_clip("tone"));
  s->play();
  EXPECT_EQ(d->history().size(), 1u);
  // The installed device is shared by the whole process, so it is taken out again before later
  // tests run.
  AudioDevice::install(nullptr);
  EXPECT_NE(AudioDevice::current(), nullptr);  // a silent one again
  s->stop();  // still talks to the device it played on
  EXPECT_TRUE(d->playing().empty());
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never a real sound card from a test, whatever the runner passed.
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string why;
    device = sdl::MixerAudioDevice::open(&why);
    // A skip in SetUp keeps the test body from running, so the bodies can use the device without
    // checking it for null.
    if (!device) GTEST_SKIP() << "no sound device here: " << why;
  }
  std::shared_ptr<sdl::MixerAudioDevice> device;
};

TEST_F(MixerTest, PlaysPausesAndStopsAThemeSound) {
  auto clip = device->load(theme_sound_path("complete"));
  ASSERT_NE(clip, nullptr);
  EXPECT_GT(clip->duration, 0.3);
  // Looped, because this device runs in real time and a short sound could otherwise end between
  // two checks.
  const VoiceId v = device->play(clip, 0.5f, true);
  // 0 is the id that stands for no voice, as the null clip in the last test shows.
  ASSERT_NE(v, 0u);
  EXPECT_TRUE(device->is_playing(v));
  device->pause(v);
  EXPECT_FALSE(device->is_playing(v));
  EXPECT_TRUE(device->is_paused(v));
  device->resume(v);
  EXPECT_TRUE(device->is_playing(v));
  device->stop(v);
  EXPECT_FALSE(device->is_playing(v));
  EXPECT_FALSE(device->is_paused(v));
}

TEST_F(MixerTest, ManyVoicesAtOnceFindChannels) {
  auto clip = device->load(theme_sound_path("bell"));
  ASSERT_NE(clip, nullptr);
  std::vector<VoiceId> voices;
  // SDL_mixer starts with 8 channels, so 40 looping voices at once only work if more are
  // allocated. Looping also keeps the first ones alive until the last has started.
  for (int i = 0; i < 40; ++i) voices.push_back(device->play(clip, 0.1f, true));
  for (VoiceId v : voices) EXPECT_TRUE(device->is_playing(v));
  for (VoiceId v : voices) device->stop(v);
}

TEST_F(MixerTest, BadFilesAreReportedNotThrown) {
  std::string why;
  EXPECT_EQ(device->load("/nonexistent/sound.oga", &why), nullptr);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(device->play(nullptr, 1, false), 0u);
  device->stop(12345);  // unknown voices are ignored
  EXPECT_FALSE(device->is_playing(12345));
}

}  // namespace
}  // namespace engine
