#pragma once
// The chrome over the lobby's screens and over the game's reward screen: the burger menu with
// its toggle where the screen in front has room for it, the profile settings (with the web-app
// button) and, in the lobby, the language button and panel and the tools button that follows
// the screen in front.
namespace engine {
class Node;
}
#include <functional>

namespace Varnelo::BattleRoyal {
class LobbyHandler;
class GameEndRewardScreen;
class OfficialRulesScreen;
}  // namespace Varnelo::BattleRoyal

namespace Varnelo::Scenes {

void AttachLobbyChrome(engine::Node* canvas, BattleRoyal::LobbyHandler* handler);
// The menu over the reward screen (shown with it), with the official rules and profile settings
// it opens, on the game scene's canvas.
void AttachGameChrome(engine::Node* canvas, BattleRoyal::GameEndRewardScreen* screen);
// The official rules' card (title, close button, the stored texts) on a panel's root, as the
// lobby and the game scene both show it.
BattleRoyal::OfficialRulesScreen* BuildOfficialRulesCard(engine::Node* root, std::function<void()> onClose);

}  // namespace Varnelo::Scenes
