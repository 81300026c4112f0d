#pragma once
// Fitting panels into the device's safe area, the main camera of the 2D canvas, and a
// background sprite stretched to fill the camera's view.
#include <functional>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace Varnelo::Utils {

// What the device reports: the safe rectangle (position from the bottom-left, size) and the
// screen, in pixels.
struct SafeAreaInfo {
  engine::Rect safeArea;
  engine::Vec2 screenSize;
};

class SafeAreaHelper : public engine::Component {
 public:
  // The platform's safe area; the whole canvas (no notch) unless a backend installs one.
  static inline std::function<SafeAreaInfo()> DeviceSafeArea;
  static inline bool IsBottomSafeAreaFound = false;
  static inline engine::Vec2 ScreenCenterPoint;

  engine::Node* panel = nullptr;
  bool UpdateContinuously = false;

  void ApplySafeArea();
  static SafeAreaInfo CurrentSafeArea(const engine::Engine& engine);

 protected:
  void awake() override;
  void update() override {
    if (UpdateContinuously) ApplySafeArea();
  }
};

class MyCamera : public engine::Component {
 public:
  static inline MyCamera* Main = nullptr;
  static constexpr float WidthDesign = 1920;
  static constexpr float HeightDesign = 1080;
  static constexpr float OrthographicStartSize = 4;
  bool KeepAspect = true;
  // Half the view's height in world units.
  float orthographicSize = OrthographicStartSize;
  engine::Vec2 position;
  engine::Vec2 forward{0, 0};

  void OnSliderValuChange(float value) { orthographicSize = value; }

 protected:
  void awake() override {
    if (!Main) Main = this;
  }
  void on_destroy() override {
    if (Main == this) Main = nullptr;
  }
};

class AutoStretchSprite : public engine::Component {
 public:
  bool preserveAspectRatio = false;
  bool alignToCenter = true;
  bool resizeContinuously = false;
  // The sprite's own size in world units (a x b); the node's size when left zero.
  engine::Vec2 spriteSize;
  float spriteZ = 0;

  void Resize(bool keepAspect);

 protected:
  void start() override { Resize(false); }
  void fixed_update() override {
    if (resizeContinuously) Resize(false);
  }
};

}  // namespace Varnelo::Utils
