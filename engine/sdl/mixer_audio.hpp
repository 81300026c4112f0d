#pragma once
// Sound through SDL2_mixer: every clip is a decoded chunk played on a mixer channel, so music and
// effects mix freely and each voice has its own volume.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.hpp"

namespace engine::sdl {

class MixerAudioDevice final : public AudioDevice {
 public:
  // Opens the sound device; nullptr with the reason when there is none (no card, ALSA failing).
  static std::shared_ptr<MixerAudioDevice> open(std::string* error = nullptr);
  ~MixerAudioDevice() override;
  MixerAudioDevice(const MixerAudioDevice&) = delete;
  MixerAudioDevice& operator=(const MixerAudioDevice&) = delete;

  AudioClipPtr load(const std::string& path, std::string* error = nullptr) override;
  VoiceId play(const AudioClipPtr& clip, float volume, bool loop) override;
  void stop(VoiceId voice) override;
  void pause(VoiceId voice) override;
  void resume(VoiceId voice) override;
  void set_volume(VoiceId voice, float volume) override;
  bool is_playing(VoiceId voice) const override;
  bool is_paused(VoiceId voice) const override;
  bool audible() const override { return true; }

 private:
  MixerAudioDevice() = default;
  // The channel that still plays this voice, or -1.
  int channel_of(VoiceId voice) const;

  struct Voice {
    int channel;
    AudioClipPtr clip;  // keeps the samples alive while they play
  };
  VoiceId next_ = 1;
  std::map<VoiceId, Voice> voices_;
  std::vector<VoiceId> channel_owner_;
  int frequency_ = 0;
  int channels_ = 0;
  int bytes_per_sample_ = 2;
};

}  // namespace engine::sdl
