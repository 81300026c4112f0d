#include "session/user_prefs.hpp"

#include "session/preferences.hpp"
#include "session/session_keys.hpp"

namespace Varnelo::Utils {

std::string UserPrefs::FallbackLastUpdateTime() {
  return Preferences::Get().get_string(SessionKeys::FallbackImageUpdateTime, "");
}

void UserPrefs::SetFallbackLastUpdateTime(const std::string& value) {
  Preferences::Get().set_string(SessionKeys::FallbackImageUpdateTime, value);
}

}  // namespace Varnelo::Utils
