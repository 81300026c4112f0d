/*
 * Keeps each switch in two places: a static field that running code reads, and a 0 or 1 in the
 * Preferences store. The Store functions set both, and the Load functions overwrite the fields
 * from the store. Until a Load function has run, a field holds its initial value, not the player's
 * stored choice. The fallback pictures' time has no field, so each call goes to the store.
 */
#include "session/user_prefs.hpp"

#include <string_view>

#include "session/preferences.hpp"
#include "session/session_keys.hpp"

namespace Varnelo::Utils {

std::string UserPrefs::FallbackLastUpdateTime() {
  return Preferences::Get().get_string(SessionKeys::FallbackImageUpdateTime, "");
}

void UserPrefs::SetFallbackLastUpdateTime(const std::string& value) {
  Preferences::Get().set_string(SessionKeys::FallbackImageUpdateTime, value);
}

namespace {
constexpr std::string_view kSoundActiveKey = "_SOUND_ACTIVE_";
}

void UserPrefs::StoreSoundActive(bool on) {
  SoundActive = on;
  Preferences::Get().set_int(kSoundActiveKey, on ? 1 : 0);
}

void UserPrefs::LoadSoundActive() { SoundActive = Preferences::Get().get_int(kSoundActiveKey, 1) != 0; }

namespace {
constexpr std::string_view kColourSafeKey = "_COLOUR_SAFE_";
constexpr std::string_view kLargeTextKey = "_LARGE_TEXT_";
constexpr std::string_view kReducedMotionKey = "_REDUCED_MOTION_";

// Taking the field by reference lets the three access setters share one path.
void Store(std::string_view key, bool& field, bool on) {
  field = on;
  Preferences::Get().set_int(key, on ? 1 : 0);
}
}  // namespace

void UserPrefs::StoreColourSafe(bool on) { Store(kColourSafeKey, ColourSafe, on); }
void UserPrefs::StoreLargeText(bool on) { Store(kLargeTextKey, LargeText, on); }
void UserPrefs::StoreReducedMotion(bool on) { Store(kReducedMotionKey, ReducedMotion, on); }

void UserPrefs::LoadAccess() {
  auto& prefs = Preferences::Get();
  ColourSafe = prefs.get_int(kColourSafeKey, 0) != 0;
  LargeText = prefs.get_int(kLargeTextKey, 0) != 0;
  ReducedMotion = prefs.get_int(kReducedMotionKey, 0) != 0;
}

}  // namespace Varnelo::Utils
