// The lobby's bottom bars drawn off-screen over something bright: the navigation bar and the
// category screen's CONFIRM bar are solid where they stand, so no row shows through them.
#include <gtest/gtest.h>

#include "engine/headless.hpp"
#include "engine/layout/layout.hpp"
#include "engine/node.hpp"
#include "engine/sdl/offscreen.hpp"
#include "engine/ui/drawables.hpp"
#include "scenes/layout_types.hpp"
#include "ui/ui_style.hpp"

namespace {

// Canvas (x, y) lands on pixel (270 + x / 2, 480 - y / 2) of the 540 x 960 target.
std::array<std::uint8_t, 4> At(const engine::sdl::OffscreenTarget& target, float x, float y) {
  return target.pixel(static_cast<int>(270 + x / 2), static_cast<int>(480 - y / 2));
}

void ExpectColour(const std::array<std::uint8_t, 4>& got, engine::Color want, const char* what) {
  EXPECT_NEAR(got[0], want.r * 255, 2) << what;
  EXPECT_NEAR(got[1], want.g * 255, 2) << what;
  EXPECT_NEAR(got[2], want.b * 255, 2) << what;
}

TEST(LobbyLayeringRender, BottomBarsHideWhatScrollsUnderThem) {
  struct Case {
    const char* file;
    const char* under;  // a node drawn below the bar, made bright
    const char* bar;    // shown for the case
    float y;            // a canvas point inside the bar, away from its labels
  };
  const Case cases[] = {
      {"results", "Panel", "NavBar", -960 + 150},
      {"category_selection", "Area", "ConfirmBar", -960 + 20},
  };
  const engine::Color background = Varnelo::Utils::UiStyle::Current().background;
  for (const Case& c : cases) {
    engine::Headless h;
    Varnelo::Scenes::RegisterAllLayoutTypes();
    engine::Node* canvas = h.engine().create_node("Canvas");
    canvas->stretch();
    auto ui = engine::layout::Instantiate(canvas, c.file);
    ASSERT_NE(ui.root(), nullptr) << c.file;
    ui.root()->set_active(true);
    engine::Node* under = ui.node(c.under);
    engine::Node* bar = ui.node(c.bar);
    ASSERT_TRUE(under && bar) << c.file;
    bar->set_active(true);
    // A bright row right under the bar.
    engine::Node* row = under->add_child("BrightRow");
    row->set_anchors({0, 0}, {1, 1});
    row->set_size_delta({0, 0});
    row->add_component<engine::Image>()->color = engine::Color::white();
    h.step();
    h.step();
    engine::sdl::OffscreenTarget target{540, 960};
    ASSERT_TRUE(target.ok()) << target.error();
    target.render(h.engine());
    ExpectColour(At(target, -500, c.y), background, c.bar);
  }
}

}  // namespace
