// Writes the global leaderboard's screenshots against a seeded reference server:
// global_leaderboard_screenshots FOLDER
// GlobalLeaderboardCollapsed (over the lobby's shapes), GlobalLeaderboardPodium, GlobalLeaderboardList (with the pinned
// own row), FilterPanel, FilterCategory, FilterParentTags, FilterCalendar and
// GlobalLeaderboardFiltered (the list narrowed to a category, with the pinned own row), each at
// 540 x 960 and at 1080 x 1920 (_1080).
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/sdl/offscreen.hpp"
#include "support/shots.hpp"
#include "engine/widgets/button.hpp"
#include "global_leaderboard/global_leaderboard_category.hpp"
#include "screenshots/live_scene.hpp"
#include "ui/ui_style.hpp"

namespace {

// What stands above the collapsed strip in a lobby, drawn as the lobby's shapes in its style
// (its top bar's buttons and title, the next game's card with its clock and prizes, the play
// button) without their live content, so the shot shows the strip in its place on a screen.
engine::Node* AddLobbyBackdrop(engine::Node* lobby, float topInset) {
  const auto& style = Varnelo::Utils::UiStyle::Current();
  engine::Node* backdrop = lobby->add_child("Backdrop");
  backdrop->stretch();
  backdrop->set_as_first_sibling();
  // x from the centre, y from the top below the inset, both to the shape's centre.
  auto block = [&](const char* name, float x, float y, float w, float h, engine::Color color, float radius) {
    engine::Node* n = backdrop->add_child(name);
    n->set_anchors({0.5f, 1}, {0.5f, 1});
    n->set_pivot({0.5f, 0.5f});
    n->set_anchored_position({x, -topInset - y});
    n->set_size_delta({w, h});
    auto* image = n->add_component<engine::Image>();
    image->color = color;
    image->corner_radius = radius;
    image->raycast = false;
    return n;
  };
  block("Language", -405, 115, 150, 120, style.secondary, style.button_corner_radius);
  block("Title", 0, 115, 300, 56, style.secondary, 28);
  block("Rules", 310, 110, 120, 120, style.secondary, 60);
  block("Wallet", 440, 110, 120, 120, style.secondary, 60);
  block("Topic", -420, 275, 124, 124, style.secondary, 62);
  block("TopicName", -190, 250, 280, 44, style.panel, 22);
  block("TopicLine", -150, 305, 360, 32, style.panel, 16);
  block("Card", 0, 740, 960, 710, style.panel, style.corner_radius);
  block("CardHead", 0, 460, 200, 34, style.secondary, 17);
  block("Clock", 0, 615, 540, 200, style.secondary, 100);
  block("Players", 0, 780, 420, 40, style.secondary, 20);
  block("PrizesHead", 0, 880, 140, 30, style.secondary, 15);
  for (int i = 0; i < 3; ++i)
    block("Prize", -300.f + 300.f * static_cast<float>(i), 1000, 260, 150, style.secondary, style.button_corner_radius);
  block("Tools", 0, 1175, 720, 90, style.panel, 45);
  // The play button in its colour, quietened like the rest, so the strip stays what the eye finds.
  engine::Color play = style.primary;
  play.a = 0.45f;
  block("Play", 0, 1328, 860, 170, play, style.button_corner_radius);
  return backdrop;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::filesystem::create_directories(folder);
  const char* src = std::getenv("VARNELO_SOURCE_DIR");
  const std::string assets = std::string(src ? src : ".") + "/assets/ui/";
  Varnelo::Utils::UiStyle::Load(assets + "style.json");

  // amara_27 sits in the middle of the seeded board, so the list shows the pinned row.
  gltest::LiveScene live(300, 400, "amara_27");
  if (!live.ok()) {
    std::fprintf(stderr, "%s\n", live.error.c_str());
    return 1;
  }
  auto& scene = *live.scene;
  auto shot = [&](const char* name) {
    std::vector<std::tuple<int, int, std::string>> sizes{{540, 960, ""}, {1080, 1920, "_1080"}};
    const auto screen = test_support::RequestedScreen();
    if (screen) sizes = {{screen->width, screen->height, ""}};
    for (const auto& [w, h, suffix] : sizes) {
      const std::string path = folder + (screen ? "/" + screen->folder : "") + "/" + name + suffix + ".png";
      if (auto err = test_support::WriteShot(scene.h.engine(), path, w, h); !err.empty()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), err.c_str());
        std::exit(1);
      }
      std::printf("%s\n", path.c_str());
    }
  };
  if (!live.WaitForRows()) {
    std::fprintf(stderr, "the first page never came\n");
    return 1;
  }
  engine::Node* backdrop = AddLobbyBackdrop(scene.lobby, scene.h.engine().layout_insets().top);
  scene.h.step();
  shot("GlobalLeaderboardCollapsed");
  backdrop->destroy();
  scene.Expand();
  scene.Settle(1.0);
  shot("GlobalLeaderboardPodium");
  scene.ScrollTo(560 + 4 * 164);
  scene.Settle(1.0);
  shot("GlobalLeaderboardList");
  scene.ScrollTo(0);
  auto* h = scene.handler;
  h->ToggleFilterPanel(true);
  scene.h.advance(0.6);
  shot("FilterPanel");
  h->OpenSubCatChangeScreen();
  scene.h.advance(0.6);
  scene.Settle(1.5);
  shot("FilterCategory");
  if (!h->category->inflatedSubCatItems.empty()) {
    h->category->inflatedSubCatItems.begin()->second->Click();
    scene.h.advance(0.6);
    scene.Settle(1.5);
    if (!h->category->inflatedParentItems.empty()) h->category->inflatedParentItems.begin()->second->Click();
    scene.h.advance(0.2);
    shot("FilterParentTags");
  }
  // The parent tag chosen above, kept for the filtered list at the end.
  const bool categoryChosen = !h->category->inflatedParentItems.empty();
  h->CloseSubCatChangeScreen();
  h->openCalendar();
  scene.h.advance(0.6);
  shot("FilterCalendar");
  h->CalendarScreenBack();
  scene.h.advance(0.6);
  if (categoryChosen) {
    h->OpenSubCatChangeScreen();
    scene.h.advance(0.6);
    h->category->inflatedSubCatItems.begin()->second->Click();
    scene.h.advance(0.6);
    scene.Settle(1.5);
    h->category->inflatedParentItems.begin()->second->Click();
    scene.h.advance(0.2);
    if (auto* apply = h->buttons.closeSubCatScrBt2 ? h->buttons.closeSubCatScrBt2->get_component<engine::Button>() : nullptr)
      apply->press();
    scene.h.advance(0.2);
    if (!live.WaitForRows()) {
      std::fprintf(stderr, "the filtered page never came\n");
      return 1;
    }
    scene.Settle(1.5);
    shot("GlobalLeaderboardFiltered");
  }
  return 0;
}
