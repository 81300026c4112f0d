/*
 * Maps socket event kinds to wire names and back through one constant table, and decodes incoming
 * socket texts. DecodeIncoming parses the envelope, resolves its event name with GetEnum, and
 * reports through a status whether the message should go on to the hub. Log names and wire names
 * come from the same rows, and no state is kept between calls.
 */
#include "core/records/socket_events.hpp"

#include <array>

namespace Varnelo::Network {

namespace {

struct KindNames {
  SocketEvents kind;
  std::string_view name;  // the kind's own name
  std::string_view wire;  // empty: never on the wire
};

// Four kinds travel under another name: the server's "ANSWER" is the validation of an answer,
// the client's answer goes out as "VERIFY_ANSWER".
constexpr std::array<KindNames, 29> kKinds{{
    {SocketEvents::UNDEFINED, "UNDEFINED", ""},
    {SocketEvents::START_GAME, "START_GAME", "START_GAME"},
    {SocketEvents::QUESTION, "QUESTION", "QUESTION"},
    {SocketEvents::NEW_QUESTION, "NEW_QUESTION", "NEW_QUESTIONS"},
    {SocketEvents::VALIDATE_ANSWER, "VALIDATE_ANSWER", "ANSWER"},
    {SocketEvents::ELIMINATED, "ELIMINATED", "ELIMINATED"},
    {SocketEvents::GAME_END, "GAME_END", "GAME_END"},
    {SocketEvents::DISCONNECT, "DISCONNECT", ""},
    {SocketEvents::ANSWER, "ANSWER", "VERIFY_ANSWER"},
    {SocketEvents::TOOL, "TOOL", "TOOL"},
    {SocketEvents::VERIFY_TOOL, "VERIFY_TOOL", "VERIFY_TOOL"},
    {SocketEvents::PLAYER_DETAILS, "PLAYER_DETAILS", "PLAYER_DETAILS"},
    {SocketEvents::LOBBY_DATA, "LOBBY_DATA", "LOBBY_DATA"},
    {SocketEvents::END_LOBBY, "END_LOBBY", "END_LOBBY"},
    {SocketEvents::RECENT_JOINED, "RECENT_JOINED", "RECENT_JOINED"},
    {SocketEvents::LEARDERBOARD, "LEARDERBOARD", "LEADERBOARD"},
    {SocketEvents::GET_ACTIVE_LOBBIES, "GET_ACTIVE_LOBBIES", "GET_ACTIVE_LOBBIES"},
    {SocketEvents::WATCH_LOBBY, "WATCH_LOBBY", "WATCH_LOBBY"},
    {SocketEvents::PLAYER_CONNECTED, "PLAYER_CONNECTED", "PLAYER_CONNECTED"},
    {SocketEvents::LOBBY_JOINED, "LOBBY_JOINED", "LOBBY_JOINED"},
    {SocketEvents::PING, "PING", "PING"},
    {SocketEvents::PONG, "PONG", "PONG"},
    {SocketEvents::GET_LEADERBOARD_HISTORY, "GET_LEADERBOARD_HISTORY", "GET_LEADERBOARD_HISTORY"},
    {SocketEvents::LEADERBOARD_HISTORY, "LEADERBOARD_HISTORY", "LEADERBOARD_HISTORY"},
    {SocketEvents::LEADERBOARD_UPDATED, "LEADERBOARD_UPDATED", "LEADERBOARD_UPDATED"},
    {SocketEvents::FIRST_QUESTION, "FIRST_QUESTION", "FIRST_QUESTION"},
    {SocketEvents::WATCH_GAME, "WATCH_GAME", "WATCH_GAME"},
    {SocketEvents::ROUND_RESULT, "ROUND_RESULT", "ROUND_RESULT"},
    {SocketEvents::WATCH_END, "WATCH_END", "WATCH_END"},
}};

// Uses the enum value as the row index, so the table must stay in enum order without gaps:
// VERIFY_TOOL is 10 and sits in row 10. A negative value becomes a huge unsigned index, so the
// single bound check rejects both ends.
const KindNames* Lookup(SocketEvents kind) {
  auto index = static_cast<std::size_t>(kind);
  if (index >= kKinds.size()) return nullptr;
  return &kKinds[index];
}

// Only the members the incoming path reads; the rest of the envelope is ignored.
struct IncomingEnvelope {
  RawJson data;
  std::optional<std::string> eventName;
  static constexpr auto fields() {
    return std::tuple{field("data", &IncomingEnvelope::data), field("eventName", &IncomingEnvelope::eventName)};
  }
};

}  // namespace

std::optional<std::string_view> SocketEventMapping::GetString(SocketEvents kind) {
  const KindNames* k = Lookup(kind);
  if (!k || k->wire.empty()) return std::nullopt;
  return k->wire;
}

SocketEvents SocketEventMapping::GetEnum(std::string_view wireName) {
  // UNDEFINED and DISCONNECT both store an empty wire name; this check keeps the result from
  // resting on which of them comes first.
  if (wireName.empty()) return SocketEvents::UNDEFINED;
  // Compares the wire column, not the kind's own name: "ANSWER" gives VALIDATE_ANSWER, while
  // "VERIFY_ANSWER" gives ANSWER.
  for (const auto& k : kKinds)
    if (k.wire == wireName) return k.kind;
  return SocketEvents::UNDEFINED;
}

std::string_view SocketEventName(SocketEvents kind) {
  const KindNames* k = Lookup(kind);
  return k ? k->name : std::string_view("UNDEFINED");
}

IncomingMessage DecodeIncoming(std::string_view text) {
  IncomingMessage result;
  if (text.empty()) {
    result.error = "empty message";
    return result;
  }
  auto envelope = MySerializer::Deserialize<IncomingEnvelope>(text, result.error);
  // The status is still its initial NotEnvelope here, and the parser's reason is already in the
  // error field.
  if (!envelope) return result;
  // Checked before the name is read, so a PING without data ends as NoData rather than Dropped,
  // and the result's event name stays empty.
  if (!envelope->data.has_value()) {
    result.status = IncomingStatus::NoData;
    return result;
  }
  if (envelope->eventName) result.eventName = std::move(*envelope->eventName);
  result.kind = SocketEventMapping::GetEnum(result.eventName);
  if (result.kind == SocketEvents::PING || result.kind == SocketEvents::PONG) {
    result.status = IncomingStatus::Dropped;
    return result;
  }
  // An unknown or absent event name is still raised, as UNDEFINED; the received name stays in the
  // result.
  result.status = IncomingStatus::Raise;
  result.data = envelope->data.DataText();
  return result;
}

// Tests kinds, not wire names: the validation reply arrives on the wire as "ANSWER".
bool IsLateFrameEvent(SocketEvents kind) {
  return kind == SocketEvents::VALIDATE_ANSWER || kind == SocketEvents::VERIFY_TOOL;
}

}  // namespace Varnelo::Network
