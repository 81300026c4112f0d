// Incoming socket messages: the envelope, the kind mapping, and the record of every kind.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "core/records/socket_events.hpp"
#include "core/records/socket_records.hpp"

namespace {

using namespace Varnelo::Network;
using fuzzing::CheckRecord;

// Tries the text as each record type whatever kind the message named, so readers also meet
// payloads meant for another type.
void CheckAllRecords(std::string_view text) {
  CheckRecord<QuestionEvent>(text);
  CheckRecord<ValidateAnswerEvent>(text);
  CheckRecord<EliminatedEvent>(text);
  CheckRecord<StartGameEventData>(text);
  CheckRecord<LobbyDataEvent>(text);
  CheckRecord<RecentlyJoinedEvent>(text);
  CheckRecord<PlayerConnectedEvent>(text);
  CheckRecord<LeaderBoardEndEvent>(text);
  CheckRecord<LeaderboardHistoryEvent>(text);
  CheckRecord<AnswerEvent>(text);
  CheckRecord<ToolEvent>(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Silence();
  // A view of the fuzzer's buffer, not null-terminated and valid only during this call.
  std::string_view text(reinterpret_cast<const char*>(data), size);

  IncomingMessage m = DecodeIncoming(text);
  if (m.status == IncomingStatus::Raise) {
    (void)SocketEventMapping::GetString(m.kind);
    (void)IsLateFrameEvent(m.kind);
    // The payload is checked only when the envelope decoded to an event to raise.
    CheckAllRecords(m.data);
  }
  // The raw input also goes straight to the envelope records, so they are exercised even when
  // decoding above rejects it.
  CheckRecord<SocketMessageEvent>(text);
  CheckRecord<TypedSocketMessage<QuestionEvent>>(text);
  CheckRecord<TypedSocketMessage<ValidateAnswerEvent>>(text);
  (void)SocketEventMapping::GetEnum(text);
  // Failures abort inside CheckRecord; returning 0 is the normal result for libFuzzer.
  return 0;
}
