#pragma once
// A sound player on a node: one clip with its volume and loop flag, plus one-shot effects that
// play over it without interrupting it. It stops what it plays when it is destroyed.
#include <memory>
#include <vector>

#include "engine/audio/audio_device.hpp"
#include "engine/component.hpp"

namespace engine {

class AudioSource : public Component {
 public:
  AudioSource() = default;
  // Plays on the given device instead of the installed one.
  explicit AudioSource(std::shared_ptr<AudioDevice> device) : device_(std::move(device)) {}

  const AudioClipPtr& clip() const { return clip_; }
  // A new clip stops the old one; the same clip changes nothing.
  void set_clip(AudioClipPtr clip);
  float volume() const { return volume_; }
  // Clamped to 0 .. 1; applies at once to what plays.
  void set_volume(float volume);
  bool loop() const { return loop_; }
  void set_loop(bool loop) { loop_ = loop; }
  bool mute() const { return mute_; }
  void set_mute(bool mute);

  // Starts the clip from the beginning (a playing one restarts).
  void play();
  // The clip once at volume * volume_scale, over whatever plays.
  void play_one_shot(const AudioClipPtr& clip, float volume_scale = 1);
  // Stops the clip and the one-shots.
  void stop();
  void pause();
  void unpause();
  // The clip is playing (not paused, not finished).
  bool is_playing() const;
  bool is_paused() const;

  // The device is fixed on first use, so that voices stay with the device that plays them.
  AudioDevice& device() const {
    if (!device_) device_ = AudioDevice::current();
    return *device_;
  }

 protected:
  void on_disable() override { stop(); }
  void on_destroy() override { stop(); }

 private:
  float heard_volume(float scale = 1) const { return mute_ ? 0.0f : volume_ * scale; }

  mutable std::shared_ptr<AudioDevice> device_;
  AudioClipPtr clip_;
  float volume_ = 1;
  bool loop_ = false;
  bool mute_ = false;
  VoiceId voice_ = 0;
  std::vector<VoiceId> one_shots_;
};

}  // namespace engine
