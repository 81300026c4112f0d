// Writes the global leaderboard's screenshots against a seeded reference server:
// global_leaderboard_screenshots FOLDER
// GlobalLeaderboardCollapsed, GlobalLeaderboardPodium, GlobalLeaderboardList (with the pinned
// own row), FilterPanel, FilterCategory, FilterParentTags, FilterCalendar and
// GlobalLeaderboardFiltered (the list narrowed to a category, with the pinned own row), each at
// 540 x 960 and at 1080 x 1920 (_1080).
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/node.hpp"
#include "engine/sdl/offscreen.hpp"
#include "support/shots.hpp"
#include "engine/widgets/button.hpp"
#include "global_leaderboard/global_leaderboard_category.hpp"
#include "screenshots/live_scene.hpp"
#include "ui/ui_style.hpp"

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
  shot("GlobalLeaderboardCollapsed");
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
