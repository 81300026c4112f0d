// PLAY NOW takes the first tap from the first frame it shows with the lobby screen in front:
// when the lobby scene first comes up, and again after a scene change back into it. The tap is
// a person's: mouse events of a 540 x 960 window through the SDL translator into the router.
#include <gtest/gtest.h>

#include <SDL_events.h>

#include "core/ui/loading_indicator.hpp"
#include "engine/sdl/input_map.hpp"
#include "lobby/lobby_client.hpp"
#include "session/preferences.hpp"
#include "session/scene_handler.hpp"
#include "session/session_keys.hpp"
#include "session/universal_constants.hpp"

namespace {

using namespace Varnelo::Utils;

class FirstTapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!c.server) GTEST_SKIP() << "no reference server in this build";
    translator.set_viewport(engine::sdl::Viewport::fit(c.h.engine().canvas_size(), {540, 960}));
  }
  engine::Node* Play() { return c.Find("LobbySceneCanvas/Screens/LobbyScreen/Body/JoinBTN"); }
  // On screen: drawn, not under the loading indicator, with the lobby screen in front.
  bool PlayShows() {
    engine::Node* play = c.Scene() == "Lobby" ? Play() : nullptr;
    return play && play->active_in_hierarchy() && play->effective_opacity() > 0 && !LoadingIndicatorLogo::IsShowing() &&
           UniversalConstants::CurrentScreen == Screens::LobbyScreen;
  }
  void Mouse(Uint32 type, engine::Vec2 canvas) {
    const engine::Vec2 px = translator.viewport().to_pixels(canvas);
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(px.x);
    e.button.y = static_cast<int>(px.y);
    std::vector<engine::RawInput> out;
    translator.translate(e, out);
    for (auto& r : out) c.h.engine().input().push(std::move(r));
  }
  // Down in this frame, up in the next, as a quick tap lands.
  void TapPlay() {
    const engine::Vec2 at = Play()->world_position();
    Mouse(SDL_MOUSEBUTTONDOWN, at);
    c.Frame();
    Mouse(SDL_MOUSEBUTTONUP, at);
    c.Frame();
  }
  bool CategoriesOpen() {
    return c.RunUntil([] { return UniversalConstants::CurrentScreen == Screens::CategorySelectionScreen; }, 15);
  }

  test_support::LobbyClient c{20, 3};
  engine::sdl::EventTranslator translator;
};

TEST_F(FirstTapTest, TheFirstTapOnTheLobbysFirstFrameOpensCategories) {
  Preferences::Get().set_string(SessionKeys::UserData, c.server->session("lobbyist"));
  c.h.engine().load_scene("SplashLite");
  ASSERT_TRUE(c.RunUntil([&] { return PlayShows(); }, 30)) << "scene " << c.Scene();
  TapPlay();
  EXPECT_TRUE(CategoriesOpen()) << "the first tap on PLAY NOW was lost";
}

TEST_F(FirstTapTest, TheFirstTapAfterComingBackToTheLobbyOpensCategories) {
  ASSERT_TRUE(c.Start()) << "scene " << c.Scene();
  // As the game's end screen leaves: the fade to black, then the lobby scene again.
  Preferences::Get().set_int(SessionKeys::InGame, 1);
  ASSERT_NE(SceneHandler::Instance(), nullptr);
  SceneHandler::Instance()->GoToLobbyScene();
  engine::Node* before = Play();
  ASSERT_TRUE(c.RunUntil([&] { return Play() != before && PlayShows(); }, 30)) << "scene " << c.Scene();
  TapPlay();
  EXPECT_TRUE(CategoriesOpen()) << "the first tap on PLAY NOW after the scene change was lost";
}

}  // namespace

