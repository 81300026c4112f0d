#pragma once
// The one component that plays sound. It follows the hub's audio events and owns four players:
// two music players it cross-fades between (lobby music on the main one, in-game and countdown
// music on the second), one-shot effects and looping effects. An effect ducks the in-game music
// for a moment. Nothing plays while the sound switch (UserPrefs::SoundActive) is off.
#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/clip_slot.hpp"
#include "engine/platform/system_paths.hpp"
#include "engine/singleton.hpp"
#include "engine/tween/handle.hpp"
#include "core/event.hpp"

namespace engine {
class Engine;
}

namespace Varnelo::Utils {

enum class AudioCategory { MUSIC = 0, SFX = 1, VOCAL = 2 };

class AudioManagerBase : public engine::SceneSingleton<AudioManagerBase> {
 public:
  using Clip = engine::AudioClipPtr;

  static constexpr float kCrossFadeSeconds = 1.0f;
  static constexpr float kCrossFadeVolume = 0.2f;
  static constexpr float kDuckFactor = 0.25f;
  static constexpr float kDuckRecoverySeconds = 2.0f;

  engine::AudioSource* musicPlayer = nullptr;
  engine::AudioSource* musicPlayerAlt = nullptr;
  engine::AudioSource* sfxPlayer = nullptr;
  engine::AudioSource* sfxPlayerAlt = nullptr;
  float musicPlayerAltVol = 1;
  bool mainMusicSourcePlaying = false;

  // The single entry for all sound.
  void Play(AudioCategory type, const Clip& clip, float volume = 1, bool loop = false, bool mainMusic = false);
  void PlayMusic(const Clip& clip, bool mainMusic);
  void PlaySfx(const Clip& clip, float volume, bool loop);
  void StopSfx();
  void StopMusic();
  void StopAll();
  virtual void PlaySwoosh() {}
  virtual void PlayBG() {}

  // The menu's sound switch: kept in the stored preferences for the next start. Off stops
  // everything at once; on brings the music of the moment back.
  void SetSoundActive(bool on);

 protected:
  void singleton_awake() override;
  void on_enable() override;
  void singleton_destroy() override;
  // Subscribes the game's events; called once, when the component first becomes active.
  virtual void Subscribe() {}

  SubscriptionSet _subscriptions;

 private:
  void FadeVolume(engine::AudioSource* player, float from, float to, float seconds);

  engine::SequenceHandle sequence;  // the ducked music's recovery
  engine::SequenceHandle _crossFade;
  bool _subscribed = false;
};

// The game's sound: which clip answers which hub event.
class AudioManager : public AudioManagerBase {
 public:
  engine::ClipSlot _defaultMusicClip{this, "_defaultMusicClip"};
  engine::ClipSlot _gameStartCountdownClip{this, "_gameStartCountdownClip"};
  engine::ClipSlot _cardSwoosh{this, "_cardSwoosh"};
  engine::ClipSlot _correctClip{this, "_correctClip"};
  engine::ClipSlot _incorrectClip{this, "_incorrectClip"};
  engine::ClipSlot _inGameDefaultClip{this, "_inGameDefaultClip"};
  engine::ClipSlot _button1{this, "_button1"};
  engine::ClipSlot _button2{this, "_button2"};
  engine::ClipSlot _passClip{this, "_passClip"};
  engine::ClipSlot _freezeClip{this, "_freezeClip"};
  engine::ClipSlot _showClip{this, "_showClip"};
  engine::ClipSlot _lifeLost{this, "_lifeLost"};
  bool _isInGameMusicPlaying = false;
  // Which music the game asked for last, even while the sound was off: what PlayBG brings back.
  bool _lobbyMusicWanted = true;

  void PlaySwoosh() override;
  void PlayBG() override;

  // Loads the shipped clips: effects from the desktop sound theme, music from the game music
  // package (see the README). A clip that is missing is logged and stays silent.
  void LoadDefaultClips();
  // An effect of the desktop sound theme by name, for the clips the scenes give their
  // components; missing, it is logged and stays silent.
  static Clip LoadEffect(const char* themeName);

 protected:
  void Subscribe() override;

 private:
  void OnUserAnswered(int code);
  void PlayInGameMusic();
  void PlayDefaultMusic();
};

// Where the shipped music lives.
inline constexpr const char* kMusicFolder = engine::system_paths::kMusic.path;

// The audio component on its own persistent node with its four players, the clips loaded;
// one per run (a second call returns the first).
AudioManager* AddAudioManager(engine::Engine& engine);

}  // namespace Varnelo::Utils
