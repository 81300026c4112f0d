#pragma once
// Small user settings: the sound switch for the run and the fallback pictures' refresh time.
#include <string>

namespace Varnelo::Utils {

struct UserPrefs {
  // When false the audio player plays nothing.
  static inline bool SoundActive = true;
  // The menu's sound switch, kept in the stored preference "_SOUND_ACTIVE_" (1 on, 0 off).
  static void StoreSoundActive(bool on);
  // SoundActive as last stored; on when never stored.
  static void LoadSoundActive();

  // Kept in the stored preference "_FALLBACK_IMAGE_UPDATE_TIME_"; empty text when never set.
  static std::string FallbackLastUpdateTime();
  static void SetFallbackLastUpdateTime(const std::string& value);
};

}  // namespace Varnelo::Utils
