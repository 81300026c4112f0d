#pragma once
// The lobby scene's chrome: the burger menu, the language button and panel, the profile settings
// and the web-app button, placed over the lobby's screens and wired to its controller.
namespace engine {
class Node;
}
namespace Varnelo::BattleRoyal {
class LobbyHandler;
}

namespace Varnelo::Scenes {

void AttachLobbyChrome(engine::Node* canvas, BattleRoyal::LobbyHandler* handler);

}  // namespace Varnelo::Scenes
