/*
 * Tracks one main voice and a list of one-shot voices by the ids the device hands out. Volume and
 * mute are kept here and combined by heard_volume(), whose result goes to the device on play and
 * on later changes to the main voice. An id can outlive its sound, so is_playing() asks the
 * device.
 */
#include "engine/audio/audio_source.hpp"

#include <algorithm>

namespace engine {

void AudioSource::set_clip(AudioClipPtr clip) {
  if (clip == clip_) return;
  if (voice_) {
    device().stop(voice_);
    voice_ = 0;
  }
  clip_ = std::move(clip);
}

void AudioSource::set_volume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (voice_) device().set_volume(voice_, heard_volume());
}

void AudioSource::set_mute(bool mute) {
  mute_ = mute;
  if (voice_) device().set_volume(voice_, heard_volume());
}

void AudioSource::play() {
  if (voice_) device().stop(voice_);
  // loop_ is handed over only here, so set_loop() takes effect at the next play().
  voice_ = clip_ ? device().play(clip_, heard_volume(), loop_) : 0;
}

void AudioSource::play_one_shot(const AudioClipPtr& clip, float volume_scale) {
  if (!clip) return;
  AudioDevice& d = device();
  // Finished one-shots are forgotten here, so the list stays as long as what is heard.
  std::erase_if(one_shots_, [&](VoiceId v) { return !d.is_playing(v) && !d.is_paused(v); });
  if (VoiceId v = d.play(clip, heard_volume(std::clamp(volume_scale, 0.0f, 1.0f)), false)) one_shots_.push_back(v);
}

void AudioSource::stop() {
  // Returning early keeps the disable and destroy hooks from fixing the device of a source that
  // never played.
  if (!voice_ && one_shots_.empty()) return;
  AudioDevice& d = device();
  if (voice_) d.stop(voice_);
  for (VoiceId v : one_shots_) d.stop(v);
  voice_ = 0;
  one_shots_.clear();
}

void AudioSource::pause() {
  if (voice_) device().pause(voice_);
}

void AudioSource::unpause() {
  if (voice_) device().resume(voice_);
}

bool AudioSource::is_playing() const { return voice_ && device().is_playing(voice_); }

bool AudioSource::is_paused() const { return voice_ && device().is_paused(voice_); }

}  // namespace engine
