#pragma once
// The kind of a log line or monitoring record.
#include <cstdint>
#include <string_view>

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
  switch (type) {
    case ErrorTypes::GENERAL: return "GENERAL";
    case ErrorTypes::IMAGE_PARSE: return "IMAGE_PARSE";
    case ErrorTypes::SOCKET_EVENT: return "SOCKET_EVENT";
    case ErrorTypes::API_CALL: return "API_CALL";
    case ErrorTypes::API_CLIENT: return "API_CLIENT";
    case ErrorTypes::SOCKET: return "SOCKET";
  }
  return "UNKNOWN";
}

}  // namespace Varnelo::Network
