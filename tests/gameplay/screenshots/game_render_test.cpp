// The game scene drawn off-screen: the card where the player expects it, its tint while it is
// dragged, and the countdown covering the game until the first question.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "engine/engine.hpp"
#include "engine/sdl/offscreen.hpp"
#include "gameplay/game_stage.hpp"
#include "gameplay/webp_fixture.hpp"
#include "ui/ui_style.hpp"

namespace gameplay_test {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
using Varnelo::Utils::UiStyle;
constexpr std::int64_t T0 = GameStage::kServerT0;

Rgba Rgb(engine::Color c) {
  auto b = [](float v) { return static_cast<std::uint8_t>(v * 255.0f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), 255};
}
int Distance(const Rgba& a, const Rgba& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Canvas (x, y) on a 540 x 960 frame.
Rgba At(engine::sdl::OffscreenTarget& t, float x, float y) {
  return t.pixel(static_cast<int>(270 + x / 2), static_cast<int>(480 - y / 2));
}

TEST(GameRender, TheCardAndItsTintAreDrawnAndTheCountdownCoversTheGame) {
  const UiStyle& s = UiStyle::Current();
  GameStage::Options o;
  o.images = {{41, WebpBase64(64, 48, 0x808080)}};
  GameStage stage(o);
  engine::sdl::OffscreenTarget target(540, 960);
  ASSERT_TRUE(target.ok()) << target.error();
  stage.h.advance(1.5);
  target.render(stage.h.engine());
  // The countdown hides the HUD: the lives badge's place shows the panel's background.
  EXPECT_LT(Distance(At(target, 380, 840), Rgb(s.background)), 12);

  stage.RaiseQuestion(GameStage::Question(41, T0 + 8000, 0, {2, 2, 2, 3}, "A question"));
  stage.RunToServerMs(T0 + 8000);
  stage.h.advance(0.3);
  target.render(stage.h.engine());
  // The card's face below its picture, and the grey picture itself.
  EXPECT_LT(Distance(At(target, -380, -500), Rgb(s.card)), 12);
  const Rgba grey = At(target, 0, 200);
  EXPECT_LT(std::abs(grey[0] - grey[1]) + std::abs(grey[1] - grey[2]), 30);

  // Dragged right: the picture leans toward the TRUE colour.
  stage.h.press({0, -250});
  stage.h.step();
  for (int i = 1; i <= 12; ++i) {
    stage.h.move({45.0f * static_cast<float>(i), -250});
    stage.h.step();
  }
  target.render(stage.h.engine());
  const Rgba tinted = At(target, 300, 60);
  EXPECT_LT(Distance(tinted, Rgb(s.answer_true)), Distance(grey, Rgb(s.answer_true)));
}

}  // namespace
}  // namespace gameplay_test
