#pragma once
// What the renderer draws. Each is a component on a node and fills the node's rectangle.
// They hold data only; the SDL2 backend draws them, the headless backend ignores them.
#include <string>

#include "engine/component.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/ui/texture.hpp"

namespace engine {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
using FillOrigin = int;

// A picture (or a plain colour when there is no texture), tinted, optionally filled part-way.
class Image : public Component, public IRaycastTarget {
 public:
  TexturePtr texture;
  Color color = Color::white();
  FillMethod fill_method = FillMethod::None;
  float fill_amount = 1;
  FillOrigin fill_origin = 0;
  bool fill_clockwise = true;
  bool preserve_aspect = false;
  // Rounded corners, in design units, for panels drawn without a texture.
  float corner_radius = 0;
  // Above 0: only a band this wide (design units) inside the rounded edge is drawn, a ring.
  float ring_width = 0;
  bool raycast = true;

  bool raycast_target() const override { return raycast; }
};

// The card's material: "_Saturation" 0 greyscale .. 1 full colour; "_Tint" blended over the
// picture by "_Power" 0 .. 1.
struct Material {
  float saturation = 1;
  Color tint = Color::white();
  float power = 0;
};

class RawImage : public Component, public IRaycastTarget {
 public:
  TexturePtr texture;
  Color color = Color::white();
  Material material;
  bool raycast = true;

  bool raycast_target() const override { return raycast; }
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

class Text : public Component, public IRaycastTarget {
 public:
  std::string text;  // UTF-8
  float font_size = 40;  // design units
  Color color = Color::white();
  HAlign align = HAlign::Center;
  VAlign valign = VAlign::Middle;
  bool wrap = true;
  bool uppercase = false;
  bool bold = false;
  int weight = 0;    // 100-900, from the style's type roles; 0 takes it from `bold`
  std::string face;  // a face family of the style; empty for the game face
  bool raycast = false;

  bool raycast_target() const override { return raycast; }
};

// Clips the node's children to its rectangle (for drawing and for the pointer).
class Mask : public Component {
 public:
  bool show_graphic = true;

 protected:
  void on_enable() override { node().set_clips_children(true); }
  void on_disable() override { node().set_clips_children(false); }
};

}  // namespace engine
