#pragma once
// Small user settings: the sound and access switches for the run and the fallback pictures' refresh time.
#include <string>

namespace Varnelo::Utils {

struct UserPrefs {
  // When false the audio player plays nothing.
  static inline bool SoundActive = true;
  // The menu's sound switch, kept in the stored preference "_SOUND_ACTIVE_" (1 on, 0 off).
  static void StoreSoundActive(bool on);
  // SoundActive as last stored; on when never stored.
  static void LoadSoundActive();

  // The profile panel's access switches, one stored preference each (1 on, 0 off, off when never
  // stored): "_COLOUR_SAFE_", "_LARGE_TEXT_" and "_REDUCED_MOTION_".
  static inline bool ColourSafe = false;
  static inline bool LargeText = false;
  static inline bool ReducedMotion = false;
  static void StoreColourSafe(bool on);
  static void StoreLargeText(bool on);
  static void StoreReducedMotion(bool on);
  static void LoadAccess();

  // Kept in the stored preference "_FALLBACK_IMAGE_UPDATE_TIME_"; empty text when never set.
  static std::string FallbackLastUpdateTime();
  static void SetFallbackLastUpdateTime(const std::string& value);
};

}  // namespace Varnelo::Utils
