#pragma once
// Where sound goes. The SDL2_mixer device plays it; the silent device plays nothing but keeps
// the same bookkeeping (what is playing, at which volume, looping or not), so tests and a machine
// without a sound card run the same audio code.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/time.hpp"

namespace engine {

// A loaded sound. The device that loaded it keeps its samples in `native`.
struct AudioClip {
  std::string name;
  double duration = 0;  // seconds; 0 when unknown
  std::shared_ptr<void> native;
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// A handle to one playing sound; 0 is none.
using VoiceId = std::uint64_t;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // The clip, or nullptr with the reason in *error.
  virtual AudioClipPtr load(const std::string& path, std::string* error = nullptr) = 0;
  // Starts the clip from the beginning; 0 when it could not start.
  virtual VoiceId play(const AudioClipPtr& clip, float volume, bool loop) = 0;
  virtual void stop(VoiceId voice) = 0;
  virtual void pause(VoiceId voice) = 0;
  virtual void resume(VoiceId voice) = 0;
  virtual void set_volume(VoiceId voice, float volume) = 0;
  // Playing and not paused.
  virtual bool is_playing(VoiceId voice) const = 0;
  virtual bool is_paused(VoiceId voice) const = 0;
  // False for the silent device.
  virtual bool audible() const = 0;

  // The device audio sources use when none is given: silent until one is installed.
  static std::shared_ptr<AudioDevice> current();
  static void install(std::shared_ptr<AudioDevice> device);
};

// Plays nothing and reports what would be heard. With a clock, a clip of known duration ends
// when that much time has passed; without one, time stands still and sounds play until stopped.
class SilentAudioDevice final : public AudioDevice {
 public:
  struct Played {
    std::string clip;
    float volume;
    bool loop;
    double at;
  };

  explicit SilentAudioDevice(const Clock* clock = nullptr) : clock_(clock) {}

  // A clip that exists only by name, for tests and for sounds that failed to load.
  static AudioClipPtr make_clip(std::string name, double duration = 0);

  AudioClipPtr load(const std::string& path, std::string* error = nullptr) override;
  VoiceId play(const AudioClipPtr& clip, float volume, bool loop) override;
  void stop(VoiceId voice) override;
  void pause(VoiceId voice) override;
  void resume(VoiceId voice) override;
  void set_volume(VoiceId voice, float volume) override;
  bool is_playing(VoiceId voice) const override;
  bool is_paused(VoiceId voice) const override;
  bool audible() const override { return false; }

  // Every play since start-up, oldest first.
  const std::vector<Played>& history() const { return history_; }
  // The volume of a voice that still exists (playing or paused); -1 otherwise.
  float volume(VoiceId voice) const;
  // Names of the clips playing now.
  std::vector<std::string> playing() const;

 private:
  struct Voice {
    AudioClipPtr clip;
    float volume;
    bool loop;
    bool paused = false;
    double played = 0;      // seconds of the clip heard before the last resume
    double resumed_at = 0;  // clock time of the last start or resume
  };
  double now() const { return clock_ ? clock_->now() : 0; }
  bool finished(const Voice& v) const;

  const Clock* clock_;
  VoiceId next_ = 1;
  std::map<VoiceId, Voice> voices_;
  std::vector<Played> history_;
};

// A sound of the desktop sound theme by name ("bell", "message", "complete", ...).
std::string theme_sound_path(const std::string& name);

}  // namespace engine
