// The audio component on the silent device: which player plays what for each hub event, the
// cross-fade and the ducking on the manual clock, and the sound switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/audio_device.hpp"
#include "engine/headless.hpp"
#include "session/game_events.hpp"
#include "session/preferences.hpp"
#include "session/user_prefs.hpp"
#include "ui/audio_manager.hpp"

namespace Varnelo::Utils {
namespace {

using engine::SilentAudioDevice;

// Each test gets its own engine, hub and manager. The device is built on h's clock, so fades,
// delays and recoveries move only when a test steps or advances h.
struct AudioFixture : ::testing::Test {
  engine::Headless h;
  std::shared_ptr<SilentAudioDevice> device;
  GameEvents* hub = nullptr;
  AudioManager* audio = nullptr;
  std::filesystem::path prefs;

  void SetUp() override {
    // The process id keeps test programs that run side by side out of each other's folder.
    prefs = std::filesystem::temp_directory_path() / ("varnelo-audio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(prefs);
    Preferences::UseFolder(prefs);
    // SoundActive is static and outlives a test, so it is set to on before the manager is made.
    UserPrefs::SoundActive = true;
    device = std::make_shared<SilentAudioDevice>(&h.clock());
    engine::AudioDevice::install(device);
    hub = h.engine().create_node("Hub")->add_component<GameEvents>();
    audio = AddAudioManager(h.engine());
    // Named clips, so the test reads which one plays.
    auto clip = [](const char* name) { return SilentAudioDevice::make_clip(name); };
    // The clips are swapped after AddAudioManager, which loads the shipped ones, and before the
    // first step, so every test hears the named set.
    audio->_defaultMusicClip = clip("lobby");
    audio->_inGameDefaultClip = clip("ingame");
    audio->_gameStartCountdownClip = clip("countdown");
    audio->_cardSwoosh = clip("swoosh");
    audio->_correctClip = clip("correct");
    audio->_incorrectClip = clip("incorrect");
    audio->_passClip = clip("pass");
    audio->_freezeClip = clip("freeze");
    audio->_showClip = clip("show");
    audio->_button1 = clip("button1");
    audio->_button2 = clip("button2");
    h.step();
  }
  void TearDown() override {
    // The device holds a plain pointer to h's clock. It leaves the global slot here, while h still
    // exists, so nothing can ask it for the time afterwards.
    engine::AudioDevice::install(nullptr);
    UserPrefs::SoundActive = true;
    Preferences::Reset();
    std::filesystem::remove_all(prefs);
  }
  // The newest entry of the play history, or an empty name before the first play, since back() on
  // an empty list is undefined.
  std::string LastPlayed() const { return device->history().empty() ? "" : device->history().back().clip; }
  // Counts started plays, not sounding ones, so an unchanged count shows that an event started
  // nothing.
  std::size_t Plays() const { return device->history().size(); }
  static std::string ClipOf(const engine::AudioSource* s) { return s->clip() ? s->clip()->name : ""; }
};

TEST_F(AudioFixture, EachHubEventPlaysItsClipOnItsPlayer) {
  hub->PlayDefaultMusic();
  EXPECT_EQ(ClipOf(audio->musicPlayer), "lobby");
  EXPECT_TRUE(audio->musicPlayer->is_playing());
  // The flag tells which of the two music players has the lead: true for the lobby's, false once
  // the countdown takes the alternate one.
  EXPECT_TRUE(audio->mainMusicSourcePlaying);

  hub->GameStartTimer();
  EXPECT_EQ(ClipOf(audio->musicPlayerAlt), "countdown");
  EXPECT_FALSE(audio->mainMusicSourcePlaying);

  hub->StartGameAudio();
  // The in-game music replaces the countdown on the same alternate player.
  EXPECT_EQ(ClipOf(audio->musicPlayerAlt), "ingame");

  // Effects go to the one-shot player; codes outside the table and button 3 play nothing.
  const struct {
    // Each row holds a different hub call. The rows run in order on one manager, so the check
    // reads the newest history entry after each.
    std::function<void()> raise;
    const char* clip;
  } effects[] = {
      {[&] { hub->UserAnswered(0); }, "incorrect"}, {[&] { hub->UserAnswered(1); }, "correct"},
      {[&] { hub->UserAnswered(2); }, "pass"},      {[&] { hub->UserAnswered(10); }, "freeze"},
      {[&] { hub->UserAnswered(11); }, "show"},     {[&] { hub->StartRoundAudio(); }, "swoosh"},
      {[&] { hub->ButtonSound(1); }, "button1"},    {[&] { hub->ButtonSound(2); }, "button2"},
      {[&] { hub->PlaySfxClip(SilentAudioDevice::make_clip("custom")); }, "custom"},
  };
  for (const auto& e : effects) {
    e.raise();
    EXPECT_EQ(LastPlayed(), e.clip);
    EXPECT_FALSE(device->history().back().loop) << e.clip;
    // Effects play at full volume, whatever level the music is at.
    EXPECT_FLOAT_EQ(device->history().back().volume, 1) << e.clip;
  }
  // The count is compared here because LastPlayed would still say "custom" and could not show a
  // repeat.
  const std::size_t before = Plays();
  hub->UserAnswered(3);
  hub->ButtonSound(3);
  EXPECT_EQ(Plays(), before);

  hub->PlayMusicClip(SilentAudioDevice::make_clip("other"));
  EXPECT_EQ(ClipOf(audio->musicPlayerAlt), "other");

  hub->PlaySfxClipWithDelay(0.5f, SilentAudioDevice::make_clip("later"));
  // 0.4 s is short of the 0.5 s delay; the next 0.2 s brings the total to 0.6 s and past it.
  h.advance(0.4);
  EXPECT_NE(LastPlayed(), "later");
  h.advance(0.2);
  EXPECT_EQ(LastPlayed(), "later");

  // Stop all pauses the lobby music and stops the rest.
  hub->StopAllAudio();
  // Paused and stopped are different states: the lobby player keeps its clip ready to go on, while
  // the alternate one just ends.
  EXPECT_TRUE(audio->musicPlayer->is_paused());
  EXPECT_FALSE(audio->musicPlayerAlt->is_playing());
  EXPECT_TRUE(device->playing().empty());
}

TEST_F(AudioFixture, InGameMusicStartsOnceAndLobbyMusicIsNotRestarted) {
  hub->PlayDefaultMusic();
  hub->PlayDefaultMusic();
  EXPECT_EQ(Plays(), 1u);  // the same clip already playing changes nothing
  hub->StartGameAudio();
  hub->StartGameAudio();
  // Four calls, two plays: one start of the lobby music and one of the in-game music.
  EXPECT_EQ(Plays(), 2u);
  // The lobby music clears the flag, so the next game starts its music again.
  hub->PlayDefaultMusic();
  hub->StartGameAudio();
  EXPECT_EQ(LastPlayed(), "ingame");
}

TEST_F(AudioFixture, MusicCrossFadesLinearlyOverOneSecond) {
  hub->PlayDefaultMusic();
  // Lets the lobby music finish its own fade-in, so the cross-fade starts from the full 0.2.
  h.advance(1.5);
  hub->StartGameAudio();
  EXPECT_FLOAT_EQ(audio->musicPlayerAlt->volume(), 0);
  EXPECT_FLOAT_EQ(audio->musicPlayer->volume(), 0.2f);
  h.advance(0.5);
  // Halfway through the second both players stand at 0.2 * 0.5 = 0.1; the tolerance covers the
  // size of a clock step.
  EXPECT_NEAR(audio->musicPlayerAlt->volume(), 0.1f, 0.01f);
  EXPECT_NEAR(audio->musicPlayer->volume(), 0.1f, 0.01f);
  // 1.1 s in total, past the end of the fade, so the end values can be compared exactly.
  h.advance(0.6);
  EXPECT_FLOAT_EQ(audio->musicPlayerAlt->volume(), 0.2f);
  EXPECT_FLOAT_EQ(audio->musicPlayer->volume(), 0);
}

TEST_F(AudioFixture, AnEffectDucksTheInGameMusicAndASecondRestartsTheRecovery) {
  hub->StartGameAudio();
  // Longer than the one-second fade-in; ducking is measured from a settled 0.2.
  h.advance(1.5);
  const float full = audio->musicPlayerAltVol;
  ASSERT_FLOAT_EQ(full, 0.2f);
  ASSERT_FLOAT_EQ(audio->musicPlayerAlt->volume(), full);
  hub->UserAnswered(1);
  // A quarter of the full level: 0.2 * 0.25 = 0.05.
  EXPECT_FLOAT_EQ(audio->musicPlayerAlt->volume(), full * 0.25f);
  h.advance(1.0);
  // The way back is linear over two seconds, so after one second the level is midway between 0.05
  // and 0.2: 0.125, or 0.625 of full.
  EXPECT_NEAR(audio->musicPlayerAlt->volume(), full * 0.625f, 0.005f);
  hub->UserAnswered(0);
  EXPECT_FLOAT_EQ(audio->musicPlayerAlt->volume(), full * 0.25f);
  // Had the first recovery kept running, it would have reached full one second after the second
  // effect. Still being below full at 1.9 s shows that the two seconds began again.
  h.advance(1.9);
  EXPECT_LT(audio->musicPlayerAlt->volume(), full);
  h.advance(0.2);
  EXPECT_FLOAT_EQ(audio->musicPlayerAlt->volume(), full);
}

TEST_F(AudioFixture, TheSwitchSilencesEverythingAndIsKeptForTheNextStart) {
  hub->StartGameAudio();
  h.advance(1.5);
  const float volume = audio->musicPlayerAlt->volume();
  audio->SetSoundActive(false);
  EXPECT_TRUE(device->playing().empty());
  const std::size_t before = Plays();
  hub->StartGameAudio();
  hub->GameStartTimer();
  hub->UserAnswered(1);
  hub->ButtonSound(1);
  hub->StartRoundAudio();
  hub->PlaySfxClip(SilentAudioDevice::make_clip("custom"));
  hub->PlayDefaultMusic();  // back in the lobby, still silent
  EXPECT_EQ(Plays(), before);
  EXPECT_FLOAT_EQ(audio->musicPlayerAlt->volume(), volume);  // no ducking either

  // The stored switch is what the next start reads.
  UserPrefs::SoundActive = true;
  UserPrefs::LoadSoundActive();
  EXPECT_FALSE(UserPrefs::SoundActive);

  // On again: the music of the moment comes back (the lobby's, asked for last).
  audio->SetSoundActive(true);
  // StartGameAudio was asked for earlier while silent, but the later lobby request wins.
  EXPECT_EQ(ClipOf(audio->musicPlayer), "lobby");
  EXPECT_TRUE(audio->musicPlayer->is_playing());
  UserPrefs::LoadSoundActive();
  EXPECT_TRUE(UserPrefs::SoundActive);
}

TEST(AudioManagerShipped, LoadsTheGameMusicAndThemeSounds) {
  // No clips are swapped in here, so the fields show what the manager loaded by itself.
  engine::Headless h;
  auto device = std::make_shared<SilentAudioDevice>(&h.clock());
  engine::AudioDevice::install(device);
  h.engine().create_node("Hub")->add_component<GameEvents>();
  AudioManager* audio = AddAudioManager(h.engine());
  EXPECT_EQ(AddAudioManager(h.engine()), audio);  // one per run
  for (const auto& clip :
       {audio->_defaultMusicClip.get(), audio->_inGameDefaultClip.get(), audio->_gameStartCountdownClip.get(),
        audio->_correctClip.get(), audio->_incorrectClip.get(), audio->_cardSwoosh.get()})
    EXPECT_TRUE(clip) << "a shipped sound is missing (scripts/install-deps installs them)";
  // Out of the global slot before h and its clock go out of scope.
  engine::AudioDevice::install(nullptr);
}

}  // namespace
}  // namespace Varnelo::Utils
