/*
 * Both settings go through the Preferences store under a key of their own. The refresh time is
 * read and written on each call, while the sound switch is mirrored in SoundActive, which stays
 * true until LoadSoundActive or StoreSoundActive runs.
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

// A stored number other than 0 counts as on.
void UserPrefs::LoadSoundActive() { SoundActive = Preferences::Get().get_int(kSoundActiveKey, 1) != 0; }

}  // namespace Varnelo::Utils
