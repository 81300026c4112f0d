#pragma once
// The session record the host application hands over as JSON. Texts stay absent (none) when
// the host leaves them out, because "absent" and "empty" mean different things here (a guest
// has a non-empty referenceId; a token may be present but empty).
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "core/json/my_serializer.hpp"

namespace Varnelo::Utils {

struct UserIdentifier {
  // API headers
  std::optional<std::string> vNo;
  std::optional<std::string> token;
  std::optional<std::string> DeviceType;
  std::optional<std::string> deviceToken;
  // Language
  std::int32_t langVersion = 0;
  std::optional<std::string> currentLanguage;
  std::int32_t langListVersion = 0;
  // Network addresses
  std::optional<std::string> socketURL;
  std::optional<std::string> gameReader;
  std::optional<std::string> gameWriter;
  std::optional<std::string> affiliateReader;
  std::optional<std::string> affiliateWriter;
  std::optional<std::string> pwaURL;
  // User info
  std::uint64_t playerId = 0;
  std::optional<std::string> userName;
  std::optional<std::string> memberType;
  std::optional<std::string> userAvatar;
  // Misc
  std::optional<std::string> referenceId;
  std::int32_t backOfficeEnabled = 0;
  std::int32_t isNewUser = 0;
  std::optional<std::string> UUID;
  // Logger switches: 1 is on, anything else off.
  std::int32_t isLoggingEnabled = 0;
  std::int32_t sendLogsToServer = 0;
  std::int32_t saveLogsToFile = 0;

  static constexpr auto fields() {
    using Network::field;
    using U = UserIdentifier;
    return std::tuple{
        field("vNo", &U::vNo),
        field("token", &U::token),
        field("Device-Type", &U::DeviceType),
        field("deviceToken", &U::deviceToken),
        field("langVersion", &U::langVersion),
        field("currentLanguage", &U::currentLanguage),
        field("langListVersion", &U::langListVersion),
        field("socketURL", &U::socketURL),
        field("gameReader", &U::gameReader),
        field("gameWriter", &U::gameWriter),
        field("affiliateReader", &U::affiliateReader),
        field("affiliateWriter", &U::affiliateWriter),
        field("pwaURL", &U::pwaURL),
        field("member-id", &U::playerId),
        field("userName", &U::userName),
        field("member-Type", &U::memberType),
        field("userAvatar", &U::userAvatar),
        field("referenceId", &U::referenceId),
        field("backOfficeEnabled", &U::backOfficeEnabled),
        field("isNewUser", &U::isNewUser),
        field("UUID", &U::UUID),
        field("isLoggingEnabled", &U::isLoggingEnabled),
        field("sendLogsToServer", &U::sendLogsToServer),
        field("saveLogsToFile", &U::saveLogsToFile),
    };
  }
  friend bool operator==(const UserIdentifier&, const UserIdentifier&) = default;
};

}  // namespace Varnelo::Utils
