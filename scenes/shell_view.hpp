#pragma once
// What a person sees of the lobby and game scenes until their own screens arrive: the lobby
// data as it comes (lobby, start time, player count), and the scene's state, each change also
// written to the console so a headless run prints what happens.
#include <cstdint>
#include <string>

#include "engine/component.hpp"
#include "core/event.hpp"

namespace engine {
class Text;
}

namespace Varnelo::Scenes {

class ShellStatusView : public engine::Component {
 public:
  engine::Text* title = nullptr;
  engine::Text* status = nullptr;
  engine::Text* details = nullptr;

  // The last lobby data received; empty lobby id before any.
  struct LobbySummary {
    std::string lobbyId;
    std::int64_t gameStartTime = 0;
    std::int32_t playerCount = 0;
    std::size_t lobbies = 0;
  };
  const LobbySummary& LastLobby() const { return _last; }
  int LobbyDataCount() const { return _lobbyDataCount; }

 protected:
  void start() override;
  void on_destroy() override { _subscriptions.Clear(); }

 private:
  void OnSocketEvent(int kind, const std::string& data);

  Utils::SubscriptionSet _subscriptions;
  LobbySummary _last;
  int _lobbyDataCount = 0;
};

}  // namespace Varnelo::Scenes
