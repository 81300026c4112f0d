#pragma once
// The socket events by kind, with their wire names: what the hub and its observers need without
// the message records and their JSON reader (core/records/socket_events.hpp).
#include <cstdint>
#include <optional>
#include <string_view>

namespace Varnelo::Network {

enum class SocketEvents : std::int32_t {
  UNDEFINED = 0,
  START_GAME = 1,
  QUESTION = 2,
  NEW_QUESTION = 3,
  VALIDATE_ANSWER = 4,
  ELIMINATED = 5,
  GAME_END = 6,
  DISCONNECT = 7,
  ANSWER = 8,
  TOOL = 9,
  VERIFY_TOOL = 10,
  PLAYER_DETAILS = 11,
  LOBBY_DATA = 12,
  END_LOBBY = 13,
  RECENT_JOINED = 14,
  LEARDERBOARD = 15,
  GET_ACTIVE_LOBBIES = 16,
  WATCH_LOBBY = 17,
  PLAYER_CONNECTED = 18,
  LOBBY_JOINED = 19,
  PING = 20,
  PONG = 21,
  GET_LEADERBOARD_HISTORY = 22,
  LEADERBOARD_HISTORY = 23,
  LEADERBOARD_UPDATED = 24,
  FIRST_QUESTION = 25,
  // Watching a game after elimination.
  WATCH_GAME = 26,
  ROUND_RESULT = 27,
  WATCH_END = 28,
};

struct SocketEventMapping {
  // The wire name; none for UNDEFINED and DISCONNECT (and values outside the enumeration).
  static std::optional<std::string_view> GetString(SocketEvents kind);
  // The kind whose wire name equals the text exactly; UNDEFINED when none does.
  static SocketEvents GetEnum(std::string_view wireName);
};

// The name of the kind itself ("VALIDATE_ANSWER"), for log lines.
std::string_view SocketEventName(SocketEvents kind);

}  // namespace Varnelo::Network
