// Writes a PNG of the tools display and the reward screen (with the menu opened over it once),
// each fed by a real reference server: tools_screenshots FOLDER. Each shot is drawn at 540 x 960
// (FOLDER/Name.png) and at the 1080 x 1920 design size (FOLDER/1080/Name.png), or at the size
// VARNELO_SCREEN names (FOLDER/WxH/Name.png). The winner's screen also in German and Japanese.
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>

#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "localization/localization_system.hpp"
#include "network/api/api_handler.hpp"
#include "results/game_end_reward_screen.hpp"
#include "scenes/lobby_chrome.hpp"
#include "session/universal_constants.hpp"
#include "support/shots.hpp"
#include "tools/client_stage.hpp"
#include "tools/tool_cooldown_handler.hpp"
#include "tools/tool_cooldown_ui_handler.hpp"
#include "tools/tools_indicator_button.hpp"
#include "ui/burger_menu.hpp"

namespace {

using toolstest::ClientStage;
using toolstest::PlayedGame;
using toolstest::Strategy;

bool Shot(ClientStage& c, const std::filesystem::path& folder, const std::string& name) {
  return test_support::WriteShots(c.h.engine(), folder, name);
}

// Turns the error text into a yes or no and prints it, so a shot function can stop before it
// builds a screen from a half-played game.
bool Played(const PlayedGame& g) {
  if (!g.error.empty()) std::fprintf(stderr, "tools_screenshots: the game did not play out: %s\n", g.error.c_str());
  return g.error.empty();
}

// Only prints: a wait that runs out changes neither the shots that follow nor the exit code.
void Step(const char* what, bool ok) {
  if (!ok) std::fprintf(stderr, "tools_screenshots: %s did not happen in time; the shot shows what there is\n", what);
}

// With bots that always miss, the player lasts long enough to spend tools, which leaves cooling
// slots to draw. The server pointer is used unchecked because main has already left when there is
// no server.
bool ToolShots(const std::filesystem::path& folder) {
  ClientStage c(0.0, 3);
  const std::string record = c.SignIn("Mara");
  const PlayedGame game = toolstest::PlayGame(c.server->port(), record, Strategy::Win);
  if (!Played(game)) return false;
  c.SetClock(game);
  auto* handler = c.AttachTools();
  // The remaining times appear only once the handler has both the record and a running server
  // clock, which is why SetClock comes before AttachTools.
  Step("tool slots", c.RunUntil([] {
    const auto& d = Varnelo::Utils::UniversalConstants::CreditAndToolData;
    return d && d->tools && d->tools->passRemainSeconds;
  }));
  c.Run(0.6);
  bool ok = Shot(c, folder, "ToolsButton");
  c.button->_button->press();
  // Covers the 0.6 second slide of the sheet and the header's pop after it.
  c.Run(1.2);
  ok = Shot(c, folder, "ToolsPanel") && ok;
  if (auto* panel = handler->_currentToolCooldownUIHandler) {
    panel->OpenRefreshToolConfirmPanel()->press();
    c.Run(0.6);
    ok = Shot(c, folder, "RefreshConfirm") && ok;
  }
  return ok;
}

// The reward screen with the game scene's menu over it; `menuShot` also names a shot of the menu
// opened from its toggle.
bool RewardShot(const std::filesystem::path& folder, const std::string& name, const std::string& member, bool guest,
                double botAccuracy, int bots, Strategy strategy, const std::string& menuShot = "") {
  ClientStage c(botAccuracy, bots);
  const std::string record = c.SignIn(member, guest);
  const PlayedGame game = toolstest::PlayGame(c.server->port(), record, strategy);
  if (!Played(game)) return false;
  c.LoadClubs();
  auto* screen = c.OpenReward(
      game, [&c](Varnelo::BattleRoyal::GameEndRewardScreen* s) { Varnelo::Scenes::AttachGameChrome(c.canvas, s); });
  Step("avatar", c.RunUntil([&] { return screen->_imgUserAvatar->texture != nullptr; }, 10));
  c.Run(guest ? 2.5 : 3);
  bool ok = Shot(c, folder, name);
  // The winner's screen also in the server's German and Japanese tables, then back to English.
  auto* texts = Varnelo::Localization::LocalizationSystem::Instance();
  if (!menuShot.empty() && texts) {
    for (const auto& [language, suffix] : {std::pair{"de_DE", "German"}, std::pair{"ja_JP", "Japanese"}, std::pair{"en", ""}}) {
      const std::string wanted = language;  // clang 14 cannot capture a structured binding
      texts->UpdateLocalizationData(language);
      Step(language, c.RunUntil([&] { return texts->CurrentLanguage() == wanted; }, 15));
      c.Run(1);
      if (*suffix) ok = Shot(c, folder, name + suffix) && ok;
    }
  }
  if (menuShot.empty()) return ok;
  auto* menu = c.h.engine().find_object_of_type<Varnelo::Utils::BurgerMenu>();
  if (!menu) return false;
  menu->_toogleButton->press();
  c.Run(0.8);
  return Shot(c, folder, menuShot) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  if (!test_support::ServerProcess::available()) {
    std::fprintf(stderr, "tools_screenshots: this build has no reference server\n");
    return 1;
  }
  const std::filesystem::path folder = argv[1];
  bool ok = ToolShots(folder);
  ok = RewardShot(folder, "RewardWinner", "Mara", false, 0.0, 3, Strategy::Win, "RewardMenu") && ok;
  ok = RewardShot(folder, "RewardEliminated", "Theo", false, 1.0, 5, Strategy::Lose) && ok;
  ok = RewardShot(folder, "RewardGuest", "Guest 4821", true, 1.0, 5, Strategy::Lose) && ok;
  return ok ? 0 : 1;
}
