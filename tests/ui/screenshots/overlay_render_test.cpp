#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/sdl/offscreen.hpp"
#include "screenshots/overlay_screenshots.hpp"
#include "support/temp_folder.hpp"
#include "ui/ui_style.hpp"

namespace test_support {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
using Varnelo::Utils::UiStyle;

Rgba rgb(engine::Color c) {
  // Adding 0.5 before the cast rounds to the nearest step instead of down: 0.5 becomes 128, not
  // 127. Channels are expected to lie between 0 and 1.
  auto b = [](float v) { return static_cast<std::uint8_t>(v * 255.0f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), 255};
}
bool near(const Rgba& a, const Rgba& b, int tol = 4) {
  // Stops after red, green and blue, so alpha never decides a match.
  for (std::size_t i = 0; i < 3; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > tol) return false;
  return true;
}
int brightness(const Rgba& c) { return c[0] + c[1] + c[2]; }

// One engine at a time: the overlays are scene singletons. A 540 x 960 frame, where canvas
// (x, y) lands on pixel (270 + x / 2, 480 - y / 2).
struct Shot {
  engine::TexturePtr frame;
  std::string error;
  explicit Shot(Overlay o) {
    // The engine and the target end with this constructor, so two Shots in one test never have
    // their engines alive together. On failure frame stays null, which is what ok() looks at.
    engine::Headless h;
    build_overlay_scene(h, o);
    engine::sdl::OffscreenTarget target{540, 960};
    if (!target.ok()) {
      error = target.error();
      return;
    }
    target.render(h.engine());
    frame = target.snapshot();
  }
  bool ok() const { return frame != nullptr; }
  Rgba at(float x, float y) const {
    // Canvas y grows upwards and pixel rows grow downwards, hence the minus: (-500, 0) reads pixel
    // (20, 480). Call this only after ok(), with x from -540 to below 540 and y from above -960 to
    // 960, as the index is not checked.
    const int px = static_cast<int>(270 + x / 2), py = static_cast<int>(480 - y / 2);
    const std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(frame->width) +
                           static_cast<std::size_t>(px)) * 4;
    return {frame->rgba[i], frame->rgba[i + 1], frame->rgba[i + 2], frame->rgba[i + 3]};
  }
};

TEST(OverlayRender, DialogsShadeTheScreenAndDrawTheirPanel) {
  const UiStyle& s = UiStyle::Current();
  Shot plain(Overlay::None);
  ASSERT_TRUE(plain.ok()) << plain.error;
  EXPECT_TRUE(near(plain.at(-500, 0), rgb(s.background)));
  for (Overlay o : {Overlay::ErrorDialog, Overlay::YesNoDialog}) {
    Shot shot(o);
    ASSERT_TRUE(shot.ok()) << shot.error;
    // Outside the body the screen is darkened by the 0.9 shade.
    EXPECT_LT(brightness(shot.at(-500, 0)), brightness(plain.at(-500, 0)));
    // Inside the body, away from text, the panel colour shows.
    EXPECT_TRUE(near(shot.at(-400, 0), rgb(s.panel), 6));
  }
  // Yes and no sit side by side where the single button is centred.
  Shot yes_no(Overlay::YesNoDialog), error(Overlay::ErrorDialog);
  // The height of the button row's centre in a centred dialog of minimum height: down half the
  // body, then up by the padding and half a button.
  const float buttons_y = -s.dialog_min_height / 2 + s.dialog_padding + s.button_height / 2;
  // Ten units inside the padded right edge: within the right-hand button of the pair, but beside
  // the single centred one, where the panel shows.
  const float right_edge = s.dialog_width / 2 - s.dialog_padding - 10;
  EXPECT_TRUE(near(yes_no.at(right_edge, buttons_y), rgb(s.primary), 6));
  EXPECT_TRUE(near(error.at(right_edge, buttons_y), rgb(s.panel), 6));
}

TEST(OverlayRender, ToastAndLoadingIndicatorAreDrawn) {
  const UiStyle& s = UiStyle::Current();
  Shot plain(Overlay::None), toast(Overlay::Toast), loading(Overlay::Loading);
  ASSERT_TRUE(plain.ok() && toast.ok() && loading.ok()) << plain.error;
  const float toast_y = -engine::Engine::kDesignCanvas.y / 3;
  // Half a toast height in from the right end, well away from the middle of the message.
  const float toast_edge = s.toast_width / 2 - s.toast_height / 2;
  EXPECT_FALSE(near(plain.at(toast_edge, toast_y), toast.at(toast_edge, toast_y)));
  EXPECT_LT(brightness(loading.at(-500, 800)), brightness(plain.at(-500, 800)));
}

TEST(OverlayRender, WritesOnePngPerShot) {
  // A folder of its own: a fixed name is shared with every other run on the machine.
  const TempFolder folder("varnelo_overlay_shots");
  std::vector<std::string> written;
  ASSERT_EQ(write_overlay_screenshots(folder.path().string(), &written), "");
  ASSERT_EQ(written.size(), std::size(kOverlayShots));
  for (const auto& path : written) EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
}

}  // namespace
}  // namespace test_support
