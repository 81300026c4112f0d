/*
 * Turns an identity into log switches and gives the logger two callbacks: one for the time, one
 * that passes each record to the hub.
 */
#include "session/logger_wiring.hpp"

#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/server_time_keeper.hpp"

namespace Varnelo::Utils {

Network::LogSwitches LoggerWiring::SwitchesOf(const std::optional<UserIdentifier>& identity) {
  if (!identity) return {};
  return {identity->isLoggingEnabled == 1, identity->saveLogsToFile == 1, identity->sendLogsToServer == 1};
}

void LoggerWiring::Connect() {
  Network::MyLogger::SetUtcClock([] { return ServerTimeKeeper::GetUtcAnyThread(); });
  Network::MyLogger::SetUploadHook([](Network::ErrorTypes type, const Network::JsonValue& payload) {
    const std::string lobbyId = GameStatusSO::Shared().LobbyId.Get();
    // The lambda runs before WithCurrent returns, so capturing by reference holds; without a hub
    // the record goes nowhere.
    GameEvents::WithCurrent([&](GameEvents& hub) { hub.RecordLogForUpload(lobbyId, type, payload); });
  });
}

}  // namespace Varnelo::Utils
