#pragma once
// The host application's screens the client can hand control back to. The host receives the
// member's name, spelled as here.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/enum_names.hpp"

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
  constexpr std::array<Core::EnumName<NativeScreen>, 9> kNames{{
      {NativeScreen::WALLET, "WALLET"},
      {NativeScreen::BONUS, "BONUS"},
      {NativeScreen::BACKOFFICE, "BACKOFFICE"},
      {NativeScreen::ONBOARDING, "ONBOARDING"},
      {NativeScreen::CREATOR, "CREATOR"},
      {NativeScreen::AVATAR_EDIT, "AVATAR_EDIT"},
      {NativeScreen::USERNAME_EDIT, "USERNAME_EDIT"},
      {NativeScreen::LOGOUT, "LOGOUT"},
      {NativeScreen::DELETE_ACCOUNT, "DELETE_ACCOUNT"},
  }};
  return Core::NameOf(kNames, screen);
}

// The screen a wire name stands for; none for any other text.
constexpr std::optional<NativeScreen> NativeScreenFromName(std::string_view name) {
  for (std::int32_t i = 0; i <= static_cast<std::int32_t>(NativeScreen::DELETE_ACCOUNT); ++i)
    if (!name.empty() && NativeScreenName(static_cast<NativeScreen>(i)) == name) return static_cast<NativeScreen>(i);
  return std::nullopt;
}

}  // namespace Varnelo::Utils
