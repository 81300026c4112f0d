// The burger menu drawn off-screen: closed, the screen shows through; open, the panel covers the
// right side and the shade darkens the left, and the toggle's lines have turned.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

#include "engine/headless.hpp"
#include "engine/sdl/offscreen.hpp"
#include "engine/ui/drawables.hpp"
#include "session/game_events.hpp"
#include "ui/burger_menu.hpp"
#include "ui/ui_style.hpp"

namespace ui {
namespace {

using Varnelo::Utils::UiStyle;

int Brightness(const std::array<std::uint8_t, 4>& c) { return c[0] + c[1] + c[2]; }

TEST(BurgerRender, TheOpenMenuCoversTheRightAndShadesTheLeft) {
  engine::Headless h;
  h.engine().create_node("Hub")->add_component<Varnelo::Utils::GameEvents>();
  engine::Node* canvas = h.engine().create_node("Canvas");
  canvas->stretch();
  // A bright screen under the menu, so the shade shows.
  canvas->add_component<engine::Image>()->color = engine::Color::hex(0xD0D4F0);
  auto* menu = Varnelo::Utils::BuildBurgerMenu(canvas, {});
  h.step();
  h.step();
  engine::sdl::OffscreenTarget target{540, 960};
  ASSERT_TRUE(target.ok()) << target.error();
  target.render(h.engine());
  const auto leftClosed = target.pixel(60, 480), rightClosed = target.pixel(480, 600);
  EXPECT_GT(Brightness(leftClosed), 600);
  EXPECT_GT(Brightness(rightClosed), 600);

  menu->ToggleBurgerMenuState(true);
  h.advance(0.6);
  target.render(h.engine());
  EXPECT_LT(Brightness(target.pixel(60, 480)), Brightness(leftClosed) / 2);  // shaded
  const engine::Color panel = UiStyle::Current().panel;
  const auto right = target.pixel(530, 940);  // the panel's bottom corner, away from entries
  EXPECT_NEAR(right[0], panel.r * 255, 6);
  EXPECT_NEAR(right[1], panel.g * 255, 6);
  EXPECT_NEAR(right[2], panel.b * 255, 6);
  // The cross stands on a round button: inside its disc, off the lines, the button's colour.
  const engine::Color disc = UiStyle::Current().secondary;
  const auto closeSpot = target.pixel(270 + 440 / 2, 480 - (850 - 46) / 2);
  EXPECT_NEAR(closeSpot[0], disc.r * 255, 6);
  EXPECT_NEAR(closeSpot[1], disc.g * 255, 6);
  EXPECT_NEAR(closeSpot[2], disc.b * 255, 6);

  menu->ToggleBurgerMenuState(false);
  h.advance(0.6);
  target.render(h.engine());
  EXPECT_GT(Brightness(target.pixel(270 + 440 / 2, 480 - (850 - 46) / 2)), 600) << "closed, the disc goes with the cross";
}

}  // namespace
}  // namespace ui
