/*
 * Routes the hub's audio events to four players and is built once by AddAudioManager. AudioManager
 * turns an event into a clip and hands it to Play, which drops it while the sound switch is off
 * and otherwise passes it to PlaySfx or PlayMusic. Effects briefly lower the second music player,
 * and a music change swaps the two music players' volumes. Two flags remember which music the game
 * asked for, so that SetSoundActive can bring it back through PlayBG. The players and clips must
 * be in place before the component is enabled.
 */
#include "ui/audio_manager.hpp"

#include <filesystem>

#include "engine/engine.hpp"
#include "engine/tween/tweens.hpp"
#include "core/logger/my_logger.hpp"
#include "session/game_events.hpp"
#include "session/user_prefs.hpp"

namespace Varnelo::Utils {

using Network::MyLogger;

// ---- AudioManagerBase

void AudioManagerBase::singleton_awake() {
  if (is_duplicate()) return;
  if (musicPlayerAlt) musicPlayerAltVol = musicPlayerAlt->volume();
}

void AudioManagerBase::on_enable() {
  if (is_duplicate()) return;
  if (musicPlayerAlt) musicPlayerAltVol = musicPlayerAlt->volume();
  // Being enabled again must not add the hub handlers a second time, or each event would play its
  // sound twice.
  if (_subscribed) return;
  _subscribed = true;
  Subscribe();
}

// The tweens hold raw player pointers and the handlers capture this object, so both are dropped
// before it goes away.
void AudioManagerBase::singleton_destroy() {
  sequence.kill();
  _crossFade.kill();
  _subscriptions.Clear();
}

// Vocals take the effect path, but always once and at full volume. For music, volume and loop are
// ignored: the cross-fade sets the level, and looping was set on the players when AddAudioManager
// made them.
void AudioManagerBase::Play(AudioCategory type, const Clip& clip, float volume, bool loop, bool mainMusic) {
  if (!UserPrefs::SoundActive) return;
  switch (type) {
    case AudioCategory::VOCAL:
      loop = false;
      volume = 1;
      [[fallthrough]];
    case AudioCategory::SFX:
      if (sfxPlayer) PlaySfx(clip, volume, loop);
      break;
    case AudioCategory::MUSIC:
      if (musicPlayer) PlayMusic(clip, mainMusic);
      break;
  }
}

// A looping effect occupies the second effect player, so a new one replaces the last, while a
// one-shot goes to the first player. An empty clip returns before the ducking, so a missing sound
// does not dip the music.
void AudioManagerBase::PlaySfx(const Clip& clip, float volume, bool loop) {
  if (!clip) return;
  if (loop) {
    if (sfxPlayerAlt) {
      sfxPlayerAlt->set_clip(clip);
      sfxPlayerAlt->set_volume(volume);
      sfxPlayerAlt->set_loop(true);
      sfxPlayerAlt->play();
    }
  } else if (sfxPlayer) {
    sfxPlayer->play_one_shot(clip, volume);
  }
  // Duck the in-game music under the effect, then bring it back.
  if (!musicPlayerAlt) return;
  // With the shipped volume of 0.2 the music drops to 0.05 and climbs back to 0.2 over two
  // seconds. The earlier recovery is killed first, so that a quick second effect starts the climb
  // afresh instead of having two tweens set the same volume.
  musicPlayerAlt->set_volume(musicPlayerAltVol * kDuckFactor);
  sequence.kill();
  sequence = engine::tween::sequence();
  auto* alt = musicPlayerAlt;
  sequence.append(engine::tween::to(
                      &alt->node(), [alt] { return alt->volume(); }, [alt](float v) { alt->set_volume(v); },
                      musicPlayerAltVol, kDuckRecoverySeconds)
                      .set_ease(engine::Ease::Linear));
  sequence.set_link(&node());
}

// Adds one fade to the current _crossFade, so PlayMusic must have created a new sequence first.
// The start volume is set at once, and joining makes both fades run side by side.
void AudioManagerBase::FadeVolume(engine::AudioSource* player, float from, float to, float seconds) {
  player->set_volume(from);
  _crossFade.join(engine::tween::to(
                      &player->node(), [player] { return player->volume(); },
                      [player](float v) { player->set_volume(v); }, to, seconds)
                      .set_ease(engine::Ease::Linear));
}

void AudioManagerBase::PlayMusic(const Clip& clip, bool mainMusic) {
  mainMusicSourcePlaying = mainMusic;
  if (!clip || !musicPlayer || !musicPlayerAlt) return;
  engine::AudioSource* target = musicPlayerAlt;
  engine::AudioSource* other = musicPlayer;
  if (mainMusic) {
    if (musicPlayer->clip() == clip && musicPlayer->is_playing()) return;
    target = musicPlayer;
    other = musicPlayerAlt;
  }
  target->set_clip(clip);
  target->play();
  // A fade still running from the last change would fight this one.
  _crossFade.kill();
  _crossFade = engine::tween::sequence();
  // The outgoing player falls from 0.2 to 0 while the incoming one rises from 0 to 0.2, both
  // within the same second.
  FadeVolume(other, kCrossFadeVolume, 0, kCrossFadeSeconds);
  FadeVolume(target, 0, kCrossFadeVolume, kCrossFadeSeconds);
  _crossFade.set_link(&node());
}

void AudioManagerBase::StopSfx() {
  if (sfxPlayerAlt && sfxPlayerAlt->is_playing()) sfxPlayerAlt->stop();
}

void AudioManagerBase::StopMusic() {
  if (musicPlayer && musicPlayer->is_playing()) musicPlayer->stop();
  if (musicPlayerAlt && musicPlayerAlt->is_playing()) musicPlayerAlt->stop();
}

void AudioManagerBase::StopAll() {
  if (sfxPlayer) sfxPlayer->stop();
  if (sfxPlayerAlt) sfxPlayerAlt->stop();
  if (musicPlayer) musicPlayer->pause();
  if (musicPlayerAlt) musicPlayerAlt->stop();
}

// The old value is read before the new one is stored, so that a call without a change stores the
// preference but leaves the players alone. Storing comes before PlayBG because Play checks the
// switch.
void AudioManagerBase::SetSoundActive(bool on) {
  const bool was = UserPrefs::SoundActive;
  UserPrefs::StoreSoundActive(on);
  if (on == was) return;
  if (!on) {
    // A running fade would go on changing the volume of players that are being stopped.
    sequence.kill();
    _crossFade.kill();
    // StopAll only pauses the main player, so it is stopped outright here.
    if (musicPlayer) musicPlayer->stop();
    StopAll();
  } else {
    PlayBG();
  }
}

// ---- AudioManager

void AudioManager::Subscribe() {
  GameEvents* hub = GameEvents::Current();
  if (!hub) {
    MyLogger::LogWarning("AudioManager: no event hub, the game stays silent");
    return;
  }
  _subscriptions += hub->OnUserAnswered.Add([this](std::int32_t code) { OnUserAnswered(code); });
  _subscriptions += hub->OnStartGameAudio.Add([this] { PlayInGameMusic(); });
  _subscriptions += hub->OnRoundStartAudio.Add([this] { PlaySwoosh(); });
  _subscriptions += hub->OnGameStartTimer.Add([this] {
    MyLogger::Log("PLaying COuntdown Sound");
    // Turning the sound off and on after the countdown has begun should lead to the in-game track,
    // not back to the lobby music.
    _lobbyMusicWanted = false;
    Play(AudioCategory::MUSIC, _gameStartCountdownClip);
  });
  _subscriptions += hub->OnButtonSound.Add([this](std::int32_t i) {
    if (i == 1) Play(AudioCategory::SFX, _button1);
    if (i == 2) Play(AudioCategory::SFX, _button2);
  });
  _subscriptions += hub->OnPlayDefaultMusic.Add([this] { PlayDefaultMusic(); });
  _subscriptions += hub->OnPlaySfxClip.Add([this](const Clip& clip) { Play(AudioCategory::SFX, clip); });
  // The clip is copied into the delayed call so that it outlives the event. The sound switch is
  // tested when the delay ends, because the test sits inside Play.
  _subscriptions += hub->OnPlaySfxClipWithDelay.Add([this](float startAt, const Clip& clip) {
    engine::tween::delayed_call(startAt, [this, clip] { Play(AudioCategory::SFX, clip); }).set_link(&node());
  });
  _subscriptions += hub->OnPlayMusicClip.Add([this](const Clip& clip) { Play(AudioCategory::MUSIC, clip); });
  _subscriptions += hub->OnStopAllAudio.Add([this] { StopAll(); });
}

// Codes without a case make no sound.
void AudioManager::OnUserAnswered(int code) {
  switch (code) {
    case 0: Play(AudioCategory::SFX, _incorrectClip); break;
    case 1: Play(AudioCategory::SFX, _correctClip); break;
    case 2: Play(AudioCategory::SFX, _passClip); break;
    case 10: Play(AudioCategory::SFX, _freezeClip); break;
    case 11: Play(AudioCategory::SFX, _showClip); break;
    default: break;
  }
}

void AudioManager::PlaySwoosh() { Play(AudioCategory::SFX, _cardSwoosh); }

void AudioManager::PlayInGameMusic() {
  MyLogger::Log(std::string("Playing In Game Audio. _isInGameMusicPlaying ") + (_isInGameMusicPlaying ? "True" : "False") +
                " ");
  _lobbyMusicWanted = false;
  // A repeated start event leaves the running track alone instead of beginning it again.
  if (_isInGameMusicPlaying) return;
  // Set only when it really started, so that turning the sound on later can still start it.
  if (!UserPrefs::SoundActive) return;
  Play(AudioCategory::MUSIC, _inGameDefaultClip);
  _isInGameMusicPlaying = true;
}

void AudioManager::PlayDefaultMusic() {
  // Clearing the flag lets the next round start its music. Both flags are set even when the sound
  // is off, since Play may drop the request but PlayBG still needs to know about it.
  _isInGameMusicPlaying = false;
  _lobbyMusicWanted = true;
  Play(AudioCategory::MUSIC, _defaultMusicClip, 1, false, true);
}

// Falls back to the lobby music when the in-game clip did not load. Otherwise the flag is cleared
// first: if the sound was switched off mid-round it is still true, and PlayInGameMusic would
// return without playing.
void AudioManager::PlayBG() {
  if (_lobbyMusicWanted || !_inGameDefaultClip) {
    PlayDefaultMusic();
  } else {
    _isInGameMusicPlaying = false;
    PlayInGameMusic();
  }
}

namespace {
// A failed load gives an empty clip, which PlaySfx and PlayMusic skip, so callers need no check of
// their own.
AudioManagerBase::Clip LoadClip(engine::AudioDevice& device, const std::string& path) {
  std::string error;
  AudioManagerBase::Clip clip = device.load(path, &error);
  if (!clip) MyLogger::LogWarning("Sound not loaded: " + error);
  return clip;
}
}  // namespace

// Needs a current audio device, as the pointer is dereferenced directly.
AudioManagerBase::Clip AudioManager::LoadEffect(const char* themeName) {
  return LoadClip(*engine::AudioDevice::current(), engine::theme_sound_path(themeName));
}

void AudioManager::LoadDefaultClips() {
  engine::AudioDevice& device = sfxPlayer ? sfxPlayer->device() : *engine::AudioDevice::current();
  auto load = [&device](const std::string& path) { return LoadClip(device, path); };
  // Without the packages the game plays in silence, told once which package to install.
  const bool sounds = engine::check_system_resource(engine::system_paths::kSounds);
  // The two packages are checked separately, so a missing one silences only its own clips. Their
  // loads are then skipped, which avoids a further warning for each clip.
  const bool tunes = engine::check_system_resource(engine::system_paths::kMusic);
  auto theme = [&](const char* name) { return sounds ? load(engine::theme_sound_path(name)) : Clip{}; };
  auto music = [&](const char* file) { return tunes ? load(std::string(kMusicFolder) + file) : Clip{}; };
  _defaultMusicClip = music("return_to_home.ogg");
  _inGameDefaultClip = music("battle_over_the_junk_city.ogg");
  _gameStartCountdownClip = music("here_comes_a_gigantic_toy.ogg");
  _cardSwoosh = theme("camera-shutter");
  _correctClip = theme("complete");
  _incorrectClip = theme("dialog-error");
  _passClip = theme("service-logout");
  _freezeClip = theme("dialog-information");
  _showClip = theme("window-attention");
  _button1 = theme("audio-volume-change");
  _button2 = theme("message");
  _lifeLost = theme("suspend-error");
}

AudioManager* AddAudioManager(engine::Engine& engine) {
  if (auto* existing = dynamic_cast<AudioManager*>(AudioManagerBase::Instance())) return existing;
  engine::Node* root = engine.create_node("AudioManager");
  root->add_component<engine::PersistAcrossScenes>();
  auto player = [root](const char* name, float volume, bool loop) {
    auto* source = root->add_child(name)->add_component<engine::AudioSource>();
    source->set_volume(volume);
    source->set_loop(loop);
    return source;
  };
  // The players exist before the manager wakes, so it reads the second player's volume.
  auto* music = player("MusicPlayer", AudioManagerBase::kCrossFadeVolume, true);
  auto* musicAlt = player("MusicPlayerAlt", AudioManagerBase::kCrossFadeVolume, true);
  auto* sfx = player("SfxPlayer", 1, false);
  auto* sfxAlt = player("SfxPlayerAlt", 1, true);
  // The root stays inactive while the manager is added and wired, so on_enable runs only at the
  // activation below, when the players and clips are set. It then reads 0.2 from the second music
  // player as the level that ducking returns to.
  root->set_active(false);
  auto* manager = root->add_component<AudioManager>();
  manager->musicPlayer = music;
  manager->musicPlayerAlt = musicAlt;
  manager->sfxPlayer = sfx;
  manager->sfxPlayerAlt = sfxAlt;
  manager->LoadDefaultClips();
  root->set_active(true);
  return manager;
}

}  // namespace Varnelo::Utils
