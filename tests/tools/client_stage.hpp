#pragma once
// A headless client against a real reference server for the tools and the reward screen: the
// hub, server clock, REST handler, translations, toast, loading indicator and scene handler,
// a lobby-coloured canvas, and a member who has just played a game on that server.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/headless.hpp"
#include "core/records/socket_records.hpp"
#include "session/desktop_host.hpp"
#include "support/server_process.hpp"
#include "tools/game_player.hpp"

namespace engine {
class Node;
}
namespace Varnelo::Network {
class APIHandler;
}
namespace Varnelo::Utils {
class GameEvents;
class ServerTimeKeeper;
}  // namespace Varnelo::Utils
namespace Varnelo::BattleRoyal {
class GameEndRewardScreen;
}
namespace GameToolsEditor {
class ToolsIndicatorButton;
class ToolCooldownHandler;
}  // namespace GameToolsEditor

namespace toolstest {

class ClientStage {
 public:
  // Bots answering right with this chance, this many per lobby.
  ClientStage(double botAccuracy, int bots);
  ~ClientStage();

  bool HasServer() const { return server != nullptr; }
  // A session record for the member, signed in; empty text when the server gave none.
  std::string SignIn(const std::string& name, bool guest = false);
  // Real time for the network threads, frames of the manual clock for the client.
  bool RunUntil(const std::function<bool()>& done, double realSeconds = 20);
  void Run(double seconds);

  // The server clock from the lobby data that followed the game, as the lobby scene sets it.
  void SetClock(const PlayedGame& game);
  // The lobby's tools button, its handler and panel content on the canvas.
  GameToolsEditor::ToolCooldownHandler* AttachTools();
  // The reward screen opened with the played game's record and fed its next lobby; `dress`
  // adds what the game scene puts around the screen before it opens.
  Varnelo::BattleRoyal::GameEndRewardScreen* OpenReward(
      const PlayedGame& game, const std::function<void(Varnelo::BattleRoyal::GameEndRewardScreen*)>& dress = {});
  // Club names and pictures, as the lobby scene has them before a game.
  void LoadClubs();

  test_support::TempFolder prefs{"varnelo-tools-prefs"};
  std::unique_ptr<test_support::ServerProcess> server;
  engine::Headless h;
  std::shared_ptr<Varnelo::Utils::DesktopHost> host;
  Varnelo::Utils::GameEvents* hub = nullptr;
  Varnelo::Utils::ServerTimeKeeper* keeper = nullptr;
  Varnelo::Network::APIHandler* api = nullptr;
  engine::Node* canvas = nullptr;
  GameToolsEditor::ToolsIndicatorButton* button = nullptr;
  GameToolsEditor::ToolCooldownHandler* handler = nullptr;
  std::map<std::int32_t, std::string> clubNames;
};

// The game's end record as the client reads it.
std::optional<Varnelo::Network::EliminatedEvent> EndRecord(const PlayedGame& game);

}  // namespace toolstest
