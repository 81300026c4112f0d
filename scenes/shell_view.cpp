/*
 * Listens to the game's event hub and turns lobby data from the socket into the labels on screen,
 * a console line and a stored summary. start() subscribes, and each lobby message then replaces
 * the summary as a whole. It also passes the server's time to the time keeper and takes down the
 * connecting indicator.
 */
#include "scenes/shell_view.hpp"

#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"
#include "core/json/my_serializer.hpp"
#include "core/records/socket_records.hpp"
#include "session/game_events.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "core/ui/loading_indicator.hpp"

namespace Varnelo::Scenes {

using Network::SocketEvents;
using Utils::GameEvents;

void ShellStatusView::start() {
  engine::Console::log("Scene " + engine().active_scene_name() + " for " + Utils::UniversalConstants::PlayerName());
  auto* hub = GameEvents::Current();
  // Without a hub the view stays passive and the labels keep the text the builder gave them.
  if (!hub) return;
  // Both handlers capture this, so they are kept in the set that on_destroy clears; otherwise an
  // event could reach a view that is gone.
  _subscriptions += hub->OnSocketConnectionOpen.Add([this] {
    engine::Console::log("Connected; introducing player " + std::to_string(Utils::UniversalConstants::PlayerId()));
    if (status) status->text = "Connected";
  });
  _subscriptions += hub->OnSocketEventReceived.Add(
      [this](SocketEvents kind, const std::string& data) { OnSocketEvent(static_cast<int>(kind), data); });
}

// Other event kinds are ignored. Data that cannot be read is logged and leaves the last summary,
// the count and the labels as they were.
void ShellStatusView::OnSocketEvent(int kind, const std::string& data) {
  if (static_cast<SocketEvents>(kind) != SocketEvents::LOBBY_DATA) return;
  auto event = Network::MySerializer::Deserialize<Network::LobbyDataEvent>(data);
  if (!event) {
    engine::Console::warning("Lobby data that could not be read: " + data);
    return;
  }
  // The lobby's own controller does this once it exists; until then the view keeps the clock
  // and takes the connecting indicator down, as lobby data means the introduction worked.
  if (auto* keeper = Utils::ServerTimeKeeper::Instance()) keeper->UpdateServerTime(event->currentServertime);
  Utils::LoadingIndicatorLogo::Hide(Utils::LoadingReason::SocketConnection);

  ++_lobbyDataCount;
  // Cleared first, so an empty lobby list leaves the lobby id empty, and that selects the "no open
  // lobby" texts below. Only the first lobby is described; the count covers the whole list.
  _last = {};
  _last.lobbies = event->lobbyData.size();
  if (!event->lobbyData.empty()) {
    const auto& first = event->lobbyData.front();
    _last.lobbyId = first.lobbyId;
    _last.gameStartTime = first.gameStartTime;
    _last.playerCount = first.playerCount;
  }
  std::string startText;
  if (!_last.lobbyId.empty()) {
    // The conversion can yield nothing, in which case the line reads "starts at an unknown time"
    // instead of showing a false date.
    const auto start = Utils::ServerTimeKeeper::FromServerMs(_last.gameStartTime, "gameStartTime");
    startText = start ? Utils::ServerTimeKeeper::FormatUtc(*start) + " UTC" : std::string("at an unknown time");
  }
  const std::string line = _last.lobbyId.empty()
                               ? std::string("Lobby data: no open lobby")
                               : "Lobby data: " + _last.lobbyId + " starts " + startText + ", " +
                                     std::to_string(_last.playerCount) + " players (" + std::to_string(_last.lobbies) +
                                     " lobbies)";
  engine::Console::log(line);
  if (status) status->text = "Lobby data received";
  if (details)
    details->text = _last.lobbyId.empty() ? std::string("No open lobby")
                                          : "Lobby " + _last.lobbyId + "\nStarts " + startText + "\n" +
                                                std::to_string(_last.playerCount) + " players";
}

}  // namespace Varnelo::Scenes
