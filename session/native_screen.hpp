#pragma once
// The host application's screens the client can hand control back to. The host receives the
// member's name, spelled as here.
#include <cstdint>
#include <string_view>

namespace Varnelo::Utils {

enum class NativeScreen : std::int32_t {
  WALLET = 0,
  BONUS = 1,
  BACKOFFICE = 2,
  ONBOARDING = 3,
  CREATOR = 4,
  AVATAR_EDIT = 5,
  USERNAME_EDIT = 6,
  LOGOUT = 7,
  DELETE_ACCOUNT = 8,
};

// The wire name; empty for a value outside the enumeration.
constexpr std::string_view NativeScreenName(NativeScreen screen) {
  switch (screen) {
    case NativeScreen::WALLET: return "WALLET";
    case NativeScreen::BONUS: return "BONUS";
    case NativeScreen::BACKOFFICE: return "BACKOFFICE";
    case NativeScreen::ONBOARDING: return "ONBOARDING";
    case NativeScreen::CREATOR: return "CREATOR";
    case NativeScreen::AVATAR_EDIT: return "AVATAR_EDIT";
    case NativeScreen::USERNAME_EDIT: return "USERNAME_EDIT";
    case NativeScreen::LOGOUT: return "LOGOUT";
    case NativeScreen::DELETE_ACCOUNT: return "DELETE_ACCOUNT";
  }
  return {};
}

}  // namespace Varnelo::Utils
