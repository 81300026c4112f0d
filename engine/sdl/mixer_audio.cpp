/*
 * Plays decoded clips on SDL_mixer channels and hands out increasing voice ids for them. voices_
 * leads from a voice to its channel and clip, channel_owner_ from a channel to its latest voice; a
 * voice can be controlled only while both agree, which channel_of() checks for the other methods.
 * Nothing is reported back when a sound ends, so its record stays until the channel is reused or
 * the voice is stopped.
 */
#include "engine/sdl/mixer_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace engine::sdl {

namespace {
constexpr int kChannels = 16;
// Values outside 0..1 are clamped; 0.5 becomes 64 of SDL_mixer's 128.
int mixer_volume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

std::shared_ptr<MixerAudioDevice> MixerAudioDevice::open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    // The message is fetched before the clean-up calls, which could replace it.
    if (error) *error = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // The constructor is private, so make_shared cannot reach it.
  std::shared_ptr<MixerAudioDevice> device(new MixerAudioDevice());
  Uint16 format = 0;
  // The device may open with other settings than requested, and load() needs the real ones.
  // channels_ counts speaker channels here, not mixer channels.
  Mix_QuerySpec(&device->frequency_, &format, &device->channels_);
  device->bytes_per_sample_ = std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format)) / 8);
  Mix_AllocateChannels(kChannels);
  // Owner 0 means nobody, which works because voice ids start at 1.
  device->channel_owner_.assign(kChannels, 0);
  return device;
}

MixerAudioDevice::~MixerAudioDevice() {
  // Playback stops before voices_ lets go of the clips, whose samples may be freed with it.
  Mix_HaltChannel(-1);
  voices_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioClipPtr MixerAudioDevice::load(const std::string& path, std::string* error) {
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) {
    if (error) *error = "Sound could not be loaded: " + path + " (" + Mix_GetError() + ")";
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::filesystem::path(path).stem().string();
  const double bytes_per_second = static_cast<double>(frequency_) * channels_ * bytes_per_sample_;
  // Loading converts the samples to the device's format, so length follows from bytes: at 44100
  // Hz, stereo, 2 bytes, a second takes 176400 bytes and 352800 bytes last 2 s.
  clip->duration = bytes_per_second > 0 ? chunk->alen / bytes_per_second : 0;
  clip->native = std::shared_ptr<void>(chunk, [](void* c) { Mix_FreeChunk(static_cast<Mix_Chunk*>(c)); });
  return clip;
}

VoiceId MixerAudioDevice::play(const AudioClipPtr& clip, float volume, bool loop) {
  if (!clip || !clip->native) return 0;
  auto* chunk = static_cast<Mix_Chunk*>(clip->native.get());
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0) {
    // Every channel busy: make room rather than drop the sound.
    const int more = static_cast<int>(channel_owner_.size()) * 2;
    // The count doubles, from 16 to 32 the first time. Running channels keep playing, and the
    // added ones start without an owner.
    Mix_AllocateChannels(more);
    channel_owner_.resize(static_cast<std::size_t>(more), 0);
    channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) return 0;
  }
  Mix_Volume(channel, mixer_volume(volume));
  const VoiceId id = next_++;
  if (static_cast<std::size_t>(channel) >= channel_owner_.size()) channel_owner_.resize(static_cast<std::size_t>(channel) + 1, 0);
  // The channel's previous voice is over: forget it.
  voices_.erase(channel_owner_[static_cast<std::size_t>(channel)]);
  // Has to follow the erase, which needs the old owner. An unused channel has owner 0, which
  // matches no voice, so nothing is erased then.
  channel_owner_[static_cast<std::size_t>(channel)] = id;
  voices_[id] = {channel, clip};
  return id;
}

int MixerAudioDevice::channel_of(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return -1;
  const int ch = it->second.channel;
  // A newer sound may have taken the channel over; an old voice id must not pause, stop or change
  // that one.
  if (channel_owner_[static_cast<std::size_t>(ch)] != voice) return -1;
  return ch;
}

void MixerAudioDevice::stop(VoiceId voice) {
  const int ch = channel_of(voice);
  if (ch >= 0) {
    Mix_HaltChannel(ch);
    channel_owner_[static_cast<std::size_t>(ch)] = 0;
  }
  voices_.erase(voice);
}

void MixerAudioDevice::pause(VoiceId voice) {
  if (const int ch = channel_of(voice); ch >= 0 && Mix_Playing(ch)) Mix_Pause(ch);
}

void MixerAudioDevice::resume(VoiceId voice) {
  if (const int ch = channel_of(voice); ch >= 0) Mix_Resume(ch);
}

void MixerAudioDevice::set_volume(VoiceId voice, float volume) {
  if (const int ch = channel_of(voice); ch >= 0) Mix_Volume(ch, mixer_volume(volume));
}

bool MixerAudioDevice::is_playing(VoiceId voice) const {
  const int ch = channel_of(voice);
  // Mix_Playing also counts paused channels, so telling playing from paused takes both calls.
  return ch >= 0 && Mix_Playing(ch) && !Mix_Paused(ch);
}

bool MixerAudioDevice::is_paused(VoiceId voice) const {
  const int ch = channel_of(voice);
  return ch >= 0 && Mix_Playing(ch) && Mix_Paused(ch);
}

}  // namespace engine::sdl
