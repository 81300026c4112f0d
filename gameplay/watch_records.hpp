#pragma once
// What the server tells a player who watches the rest of a game after elimination.
#include <cstdint>
#include <string>
#include <tuple>

#include "core/json/my_serializer.hpp"
#include "core/records/socket_records.hpp"

namespace Varnelo::Network {

// The answer to WATCH_GAME: where the game stands.
struct WatchStateEvent {
  std::string lobbyId;
  std::int32_t currentRound = -1;
  bool roundOpen = false;
  std::int32_t playerCount = 0;
  static constexpr auto fields() {
    using E = WatchStateEvent;
    return std::tuple{field("lobbyId", &E::lobbyId), field("currentRound", &E::currentRound),
                      field("roundOpen", &E::roundOpen), field("playerCount", &E::playerCount)};
  }
};

// A closed round: its right answer (1 TRUE, 0 FALSE) and the players still in.
struct RoundResultEvent {
  std::string lobbyId;
  std::int32_t qusId = 0;
  std::int32_t answer = -1;
  std::int32_t currentRound = 0;
  std::int32_t playerCount = 0;
  static constexpr auto fields() {
    using E = RoundResultEvent;
    return std::tuple{field("lobbyId", &E::lobbyId), field("qusId", &E::qusId), field("answer", &E::answer),
                      field("currentRound", &E::currentRound), field("playerCount", &E::playerCount)};
  }
};

// The watched game's end: the watcher's own final figures and the winner.
struct WatchEndEvent {
  std::string lobbyId;
  std::string winnerName;
  static constexpr auto fields() {
    using E = WatchEndEvent;
    return std::tuple{field("lobbyId", &E::lobbyId), field("winnerName", &E::winnerName)};
  }
};

}  // namespace Varnelo::Network
