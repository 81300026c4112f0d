#pragma once
// The socket protocol's vocabulary: event kinds with their wire names, the message envelope,
// and how an incoming text becomes a kind and its data.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/json/my_serializer.hpp"
#include "core/records/socket_event_kind.hpp"

namespace Varnelo::Network {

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
