#pragma once
// What the logger reads from the session, handed down to it: the switches and the token with
// each identity (UniversalConstants::SetUserIdentifier), the server clock and the hub as the
// upload path once a hub exists (GameEvents::awake).
#include <optional>

#include "core/logger/my_logger.hpp"
#include "session/user_identifier.hpp"

namespace Varnelo::Utils {

struct LoggerWiring {
  // The switches count as on only when they equal 1; no identity means all off.
  static Network::LogSwitches SwitchesOf(const std::optional<UserIdentifier>& identity);
  // The logger's clock becomes the server clock, and its records go to the live hub with the
  // current lobby's id. Idempotent.
  static void Connect();
};

}  // namespace Varnelo::Utils
