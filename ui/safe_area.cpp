/*
 * Turns the safe rectangle into panel anchors, and scales a sprite from the main camera's
 * orthographic size. Both take the screen from CurrentSafeArea, which prefers the DeviceSafeArea
 * hook and falls back to the whole canvas. Without a main camera, Resize leaves the sprite as it
 * is.
 */
#include "ui/safe_area.hpp"

#include <cmath>

#include "engine/engine.hpp"

namespace Varnelo::Utils {

SafeAreaInfo SafeAreaHelper::CurrentSafeArea(const engine::Engine& engine) {
  if (DeviceSafeArea) return DeviceSafeArea();
  const engine::Vec2 screen = engine.canvas_size();
  return {{{0, 0}, screen}, screen};
}

void SafeAreaHelper::awake() {
  if (!panel) panel = &node();
  const SafeAreaInfo info = CurrentSafeArea(engine());
  ScreenCenterPoint = {std::floor(info.screenSize.x / 2), std::floor(info.screenSize.y / 2)};
  ApplySafeArea();
}

void SafeAreaHelper::ApplySafeArea() {
  const SafeAreaInfo info = CurrentSafeArea(engine());
  const float w = info.screenSize.x, h = info.screenSize.y;
  if (w <= 0 || h <= 0) return;  // no screen yet: keep the panel as it is
  const engine::Vec2 p = info.safeArea.min, s = info.safeArea.size;
  // Anchors are fractions of the screen: on 1000 x 2000 pixels, a safe area at (0, 100) sized 1000
  // x 1800 gives lo (0, 0.05) and hi (1, 0.95).
  const engine::Vec2 lo{p.x / w, p.y / h};
  const engine::Vec2 hi{(p.x + s.x) / w, (p.y + s.y) / h};
  panel->set_anchors(lo, hi);
  IsBottomSafeAreaFound = !(lo == engine::Vec2{0, 0});
}

void AutoStretchSprite::Resize(bool keepAspect) {
  MyCamera* cam = MyCamera::Main;
  if (!cam) return;
  const engine::Vec2 screen = SafeAreaHelper::CurrentSafeArea(engine()).screenSize;
  const engine::Vec2 own = spriteSize.x > 0 && spriteSize.y > 0 ? spriteSize : node().size();
  const float a = own.x, b = own.y, c = cam->orthographicSize;
  if (a <= 0 || b <= 0 || screen.y <= 0) return;
  if (alignToCenter) node().set_local_position(cam->position + cam->forward * spriteZ);
  node().set_scale(1);
  // The view is 2 * c units high: with c 4 on 1920 x 1080 it is about 14.2 wide, so a sprite 10
  // wide gets d of about 1.42.
  float d = (2 * c / screen.y * screen.x) / a;
  float e = 2 * c / b;
  if (preserveAspectRatio || keepAspect) {
    if (d > e) e = (b / a) * d;
    else d = (a / b) * e;
  }
  node().set_scale({d, e});
}

}  // namespace Varnelo::Utils
