// The game scene's end, as the round engine reaches it: the reward screen opens with the menu's
// toggle in its corner, the menu opens over it with its rules and profile settings, the display
// goes back to the device's setting, and a record without a country code shows the default flag.
#include <gtest/gtest.h>

#include "engine/headless.hpp"
#include "engine/node.hpp"
#include "engine/platform/device.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "localization/flag_store.hpp"
#include "localization/localization_system.hpp"
#include "results/game_end_reward_screen.hpp"
#include "scenes/game_scene.hpp"
#include "session/game_events.hpp"
#include "session/scene_handler.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "support/state_scopes.hpp"
#include "ui/burger_menu.hpp"

namespace {

using namespace Varnelo;
using Utils::UniversalConstants;

class GameChromeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& e = h.engine();
    e.create_node("GameEvents")->add_component<Utils::GameEvents>();
    e.create_node("ServerTimeKeeper")->add_component<Utils::ServerTimeKeeper>();
    e.create_node("SceneHandler")->add_component<Utils::SceneHandler>();
    // The built-in table and the flags, with no server to fetch from.
    auto* loc = e.create_node("LocalizationSystem")->add_component<Localization::LocalizationSystem>();
    loc->SetLanguageSource(
        {[](auto done) { done(false, ""); }, [](const std::string&, auto done) { done(false, {}); }});
    Scenes::BuildGameScene(e);
    h.step();
    h.step();
    ui = e.find_object_of_type<BattleRoyal::BattleRoyalUI>();
    menu = e.find_object_of_type<Utils::BurgerMenu>();
    ASSERT_TRUE(ui && menu && ui->_gameEndRewardScreen);
  }
  void TearDown() override {
    UniversalConstants::CurrentScreen = Utils::Screens::LobbyScreen;
    UniversalConstants::IsRulesActive = false;
    engine::Device::keep_screen_on(false);
  }
  void GameEnd() {
    Network::EliminatedEvent record;
    record.rank = 4;
    record.playerCount = 9;  // no flagCode
    ui->GameEnd(Network::SocketEvents::ELIMINATED, record, 0);
    h.advance(1.2);  // the screen fades in, then the reveal
  }
  engine::Node& Toggle() { return menu->_toogleButton->node(); }

  test_support::SessionScope session{"varnelo-game-chrome"};
  engine::Headless h;
  BattleRoyal::BattleRoyalUI* ui = nullptr;
  Utils::BurgerMenu* menu = nullptr;
};

TEST_F(GameChromeTest, TheRewardScreenCarriesTheMenuTheDefaultFlagAndGivesTheDisplayBack) {
  EXPECT_FALSE(Toggle().active_in_hierarchy()) << "no menu during play";
  engine::Device::keep_screen_on(true);
  ASSERT_NO_FATAL_FAILURE(GameEnd());
  EXPECT_FALSE(engine::Device::screen_kept_on()) << "the game's end gives the display back";
  engine::Image* flag = ui->_gameEndRewardScreen->_imgCountryFlag;
  ASSERT_TRUE(flag->node().parent()->active_in_hierarchy()) << "the record has no country code";
  EXPECT_EQ(flag->texture,
            Localization::LocalizationSystem::Instance()->GetFlag(Localization::FlagStore::kDefaultFlagName));

  ASSERT_TRUE(Toggle().active_in_hierarchy());
  h.tap(Toggle().world_position());
  h.advance(0.6);
  EXPECT_TRUE(menu->_openBurgerMenu);
  EXPECT_EQ(menu->CurrentScreen, Utils::Screens::GameEndRewardScreen);
  BattleRoyal::GameEndRewardScreen* screen = ui->_gameEndRewardScreen;
  EXPECT_TRUE(screen->_backButton->node().active_in_hierarchy()) << "the way back stays on the reward screen";

  // The rules open from the menu; the game's back key closes them once the menu is shut.
  h.tap(menu->_rulesButton->node().world_position());
  h.advance(0.1);
  menu->CloseBurgerMenu();
  h.advance(1.2);
  ASSERT_TRUE(UniversalConstants::IsRulesActive);
  EXPECT_TRUE(h.engine().find("GameCanvas/OfficialRules")->active_self());
  h.key(engine::Key::Escape);
  h.advance(0.6);
  EXPECT_FALSE(UniversalConstants::IsRulesActive);
  EXPECT_FALSE(h.engine().find("GameCanvas/OfficialRules")->active_self());
}

}  // namespace
