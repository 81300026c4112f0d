// The panel drawn off-screen: the expanded body keeps its own colours behind the header and
// the tabs, list rows are painted, the pinned own row stands out, and the collapsed panel
// leaves the lobby above it untouched.
#include <gtest/gtest.h>


#include "engine/sdl/offscreen.hpp"
#include "engine/sdl/render_fixture.hpp"
#include "global_leaderboard/gl_kit.hpp"
#include "session/universal_constants.hpp"
#include "ui/ui_style.hpp"

namespace {

using namespace gltest;
using test_support::Rgba;

Rgba Rgb(engine::Color c) {
  auto b = [](float v) { return static_cast<std::uint8_t>(v * 255.0f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), 255};
}
bool Near(const Rgba& a, const Rgba& b) { return test_support::near(a, b, 6); }

// Canvas (x, y) lands on pixel (270 + x / 2, 480 - y / 2) of the 540 x 960 target.
Rgba At(const engine::sdl::OffscreenTarget& target, float x, float y) {
  return target.pixel(static_cast<int>(270 + x / 2), static_cast<int>(480 - y / 2));
}

TEST(PanelRenderTest, ColoursOfTheCollapsedAndExpandedPanel) {
  const auto& s = Varnelo::Utils::UiStyle::Current();
  FakeBoard board(100, 1000 + 40);
  SignInOffline(1000 + 40);
  Scene scene;
  scene.categories.Set(CategoryHolder::Sample());
  GL::GlobalLeaderboardPanelOptions options;
  options.fetch = board.Fetch();
  options.rowSources = &OfflineSources();
  auto* h = scene.Build(options);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(scene.RunUntil([&] { return !board.urls().empty() && !h->inflatingLeaderboard; }, 10));
  engine::sdl::OffscreenTarget target(540, 960);
  ASSERT_TRUE(target.ok()) << target.error();

  target.render(scene.h.engine());
  EXPECT_TRUE(Near(At(target, -500, 0), Rgb(s.background))) << "the lobby above stays visible";
  // The collapsed strip: the body's colour beside its title.
  EXPECT_TRUE(Near(At(target, -500, -940), Rgb(s.panel)));

  scene.Expand();
  target.render(scene.h.engine());
  // Top of the body (from the bottom edge at -960 to under the top bar): header and tabs lie on the panel.
  const float top = -960 + h->panel->size().y;
  EXPECT_TRUE(Near(At(target, 300, top - 12), Rgb(s.panel))) << "header, above its title";
  EXPECT_TRUE(Near(At(target, 200, top - h->headerHeight - 100), Rgb(s.panel))) << "between the tabs";
  // The first list row below the podium, at its left edge, in the row colour.
  const float row = top - h->headerHeight - h->tabsHeight - h->podiumHeight - h->rowHeight * 0.5f;
  EXPECT_TRUE(Near(At(target, -480, row), Rgb(h->transColor))) << "list row";
  // The player (40th) is below the view: the pinned row in the accent at the bottom.
  ASSERT_TRUE(h->PinnedRowShown());
  EXPECT_TRUE(Near(At(target, -480, -960 + 20 + h->ownRowHeight * 0.5f), Rgb(s.primary))) << "pinned row";
  // It stands on a solid band down to the edge: the list scrolls under it, never into view.
  EXPECT_TRUE(Near(At(target, 0, -960 + 6), Rgb(s.panel))) << "below the pinned row";
  EXPECT_TRUE(Near(At(target, -530, -960 + 100), Rgb(s.panel))) << "beside the pinned row";
  Varnelo::Utils::UniversalConstants::SetUserIdentifier(std::nullopt);
  GL::PanelPosition::currentUiPos = GL::UiPos::BOTTOM;
}

}  // namespace
