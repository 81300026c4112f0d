#pragma once
// The socket protocol's vocabulary: event kinds with their wire names, the message envelope,
// and how an incoming text becomes a kind and its data.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/json/my_serializer.hpp"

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
};

struct SocketEventMapping {
  // The wire name; none for UNDEFINED and DISCONNECT (and values outside the enumeration).
  static std::optional<std::string_view> GetString(SocketEvents kind);
  // The kind whose wire name equals the text exactly; UNDEFINED when none does.
  static SocketEvents GetEnum(std::string_view wireName);
};

// The name of the kind itself ("VALIDATE_ANSWER"), for log lines.
std::string_view SocketEventName(SocketEvents kind);

// The envelope of every socket message. Outgoing ones are written as
// {"data":...,"metaData":null,"eventName":"...","code":200}.
struct SocketMessageEvent {
  RawJson data;
  RawJson metaData;
  std::optional<std::string> eventName;
  std::int32_t code = 200;

  SocketMessageEvent() = default;
  template <class T>
  SocketMessageEvent(SocketEvents kind, const T& value) : data{MySerializer::Serialize(value)} {
    if (auto name = SocketEventMapping::GetString(kind)) eventName.emplace(*name);
  }

  static constexpr auto fields() {
    using E = SocketMessageEvent;
    return std::tuple{field("data", &E::data), field("metaData", &E::metaData), field("eventName", &E::eventName),
                      field("code", &E::code)};
  }
  friend bool operator==(const SocketMessageEvent&, const SocketMessageEvent&) = default;
};

// Reads an incoming message straight into its record in one pass, for consumers that know
// the kind they expect. Only the members the client reads are described, so a strange
// "code" or "metaData" never costs the message.
template <class T>
struct TypedSocketMessage {
  std::optional<T> data;
  std::optional<std::string> eventName;
  static constexpr auto fields() {
    return std::tuple{field("data", &TypedSocketMessage::data), field("eventName", &TypedSocketMessage::eventName)};
  }
};

// What became of one incoming text.
enum class IncomingStatus {
  Raise,        // hand kind and data to the hub
  NotEnvelope,  // not JSON, or not an envelope object
  NoData,       // envelope without data (absent or null)
  Dropped,      // PING and PONG never reach the hub
};

struct IncomingMessage {
  IncomingStatus status = IncomingStatus::NotEnvelope;
  SocketEvents kind = SocketEvents::UNDEFINED;
  std::string eventName;
  // The data as observers receive it: JSON text, a string's bare characters.
  std::string data;
  // Why the text was not an envelope, for the log line of the WebSocket session.
  std::string error;
};

IncomingMessage DecodeIncoming(std::string_view text);

// Validation replies are raised in the late part of the frame, after every component's
// update, so that the round's own per-frame work has seen the frame first.
bool IsLateFrameEvent(SocketEvents kind);

}  // namespace Varnelo::Network
