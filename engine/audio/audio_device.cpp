/*
 * Keeps one process-wide audio device and implements a silent one that simulates playback by
 * bookkeeping alone. Each accepted play stores a voice under a fresh id and adds a record to the
 * history. Whether a voice has ended is worked out from the clock when asked, so an ended voice
 * stays in the map until stop erases it.
 */
#include "engine/audio/audio_device.hpp"

#include "engine/platform/system_paths.hpp"

#include <algorithm>
#include <filesystem>

namespace engine {

namespace {
std::shared_ptr<AudioDevice>& installed() {
  static std::shared_ptr<AudioDevice> device;
  return device;
}
}  // namespace

std::shared_ptr<AudioDevice> AudioDevice::current() {
  auto& d = installed();
  // Also applies after a null install. The default gets no clock, so its voices never finish by
  // themselves.
  if (!d) d = std::make_shared<SilentAudioDevice>();
  return d;
}

void AudioDevice::install(std::shared_ptr<AudioDevice> device) { installed() = std::move(device); }

AudioClipPtr SilentAudioDevice::make_clip(std::string name, double duration) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->duration = duration;
  return clip;
}

AudioClipPtr SilentAudioDevice::load(const std::string& path, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = "Sound file not found: " + path;
    return nullptr;
  }
  // The duration stays 0, unknown, so a loaded clip counts as playing until it is stopped or
  // paused.
  return make_clip(std::filesystem::path(path).stem().string());
}

VoiceId SilentAudioDevice::play(const AudioClipPtr& clip, float volume, bool loop) {
  if (!clip) return 0;
  const VoiceId id = next_++;
  voices_[id] = Voice{clip, std::clamp(volume, 0.0f, 1.0f), loop, false, 0, now()};
  history_.push_back({clip->name, std::clamp(volume, 0.0f, 1.0f), loop, now()});
  return id;
}

void SilentAudioDevice::stop(VoiceId voice) { voices_.erase(voice); }

void SilentAudioDevice::pause(VoiceId voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end() || it->second.paused || finished(it->second)) return;
  // Banks the stretch since the last start or resume. Started at 10 and paused at 12, played is 2;
  // resumed at 20, the clip has been heard for 2 + 1 = 3 seconds at 21.
  it->second.played += now() - it->second.resumed_at;
  it->second.paused = true;
}

void SilentAudioDevice::resume(VoiceId voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end() || !it->second.paused) return;
  it->second.paused = false;
  it->second.resumed_at = now();
}

void SilentAudioDevice::set_volume(VoiceId voice, float volume) {
  auto it = voices_.find(voice);
  if (it != voices_.end()) it->second.volume = std::clamp(volume, 0.0f, 1.0f);
}

bool SilentAudioDevice::finished(const Voice& v) const {
  // The clip is never null here, because play refuses a null one before storing a voice.
  if (v.loop || v.clip->duration <= 0 || !clock_) return false;
  const double heard = v.played + (v.paused ? 0 : now() - v.resumed_at);
  return heard >= v.clip->duration;
}

bool SilentAudioDevice::is_playing(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it != voices_.end() && !it->second.paused && !finished(it->second);
}

bool SilentAudioDevice::is_paused(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it != voices_.end() && it->second.paused;
}

float SilentAudioDevice::volume(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end() || finished(it->second)) return -1;
  return it->second.volume;
}

std::vector<std::string> SilentAudioDevice::playing() const {
  std::vector<std::string> names;
  for (const auto& [id, v] : voices_)
    if (!v.paused && !finished(v)) names.push_back(v.clip->name);
  return names;
}

std::string theme_sound_path(const std::string& name) {
  return system_paths::kSounds.path + name + ".oga";
}

}  // namespace engine
