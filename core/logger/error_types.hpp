#pragma once
// The kind of a log line or monitoring record.
#include <array>
#include <cstdint>
#include <string_view>

#include "core/enum_names.hpp"

namespace Varnelo::Network {

enum class ErrorTypes : std::int32_t {
  GENERAL = 0,
  IMAGE_PARSE = 1,
  SOCKET_EVENT = 2,
  API_CALL = 3,
  API_CLIENT = 4,
  SOCKET = 5,
};

// The member's own name ("API_CALL"), as log lines and records carry it; "UNKNOWN" outside the table.
constexpr std::string_view ErrorTypesName(ErrorTypes type) {
  constexpr std::array<Core::EnumName<ErrorTypes>, 6> kNames{{
      {ErrorTypes::GENERAL, "GENERAL"},
      {ErrorTypes::IMAGE_PARSE, "IMAGE_PARSE"},
      {ErrorTypes::SOCKET_EVENT, "SOCKET_EVENT"},
      {ErrorTypes::API_CALL, "API_CALL"},
      {ErrorTypes::API_CLIENT, "API_CLIENT"},
      {ErrorTypes::SOCKET, "SOCKET"},
  }};
  return Core::NameOf(kNames, type, "UNKNOWN");
}

}  // namespace Varnelo::Network
