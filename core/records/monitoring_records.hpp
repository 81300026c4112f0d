/*
 * Couples a free-form JSON payload and its metadata with the lobby, the player and the kind they
 * belong to, and lists the wire names for the serializer.
 */
#pragma once
// One monitoring record as uploaded.
#include <cstdint>
#include <string>
#include <tuple>

#include "core/json/my_serializer.hpp"

namespace Varnelo::Network {

struct MonitoringEvent {
  std::string lobbyId;
  std::uint64_t playerId = 0;
  std::string type;  // the ErrorTypes name
  JsonValue rawData;
  JsonValue metaData;
  static constexpr auto fields() {
    using E = MonitoringEvent;
    // The player's id is uploaded as "memberId", unlike its member name.
    return std::tuple{field("lobbyId", &E::lobbyId), field("memberId", &E::playerId), field("type", &E::type),
                      field("rawData", &E::rawData), field("metaData", &E::metaData)};
  }
  friend bool operator==(const MonitoringEvent&, const MonitoringEvent&) = default;
};

}  // namespace Varnelo::Network
