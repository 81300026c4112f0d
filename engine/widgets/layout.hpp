#pragma once
// Layout: horizontal and vertical groups that place their active children in a row or column,
// an element that states a child's preferred size, and a fitter that sizes a node to what its
// children or its text need. Groups rebuild when their children change (checked in the late
// update) or at once through rebuild_now().
#include <cstdint>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

class Node;

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

enum class Alignment {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

// Overrides what a child reports to a layout; a negative value means "not set".
class LayoutElement : public Component {
 public:
  float preferred_width = -1;
  float preferred_height = -1;
  bool ignore_layout = false;
};

// What a node would like to be: its LayoutElement, its layout group's children, its text, or
// else its current size.
Vec2 preferred_size(Node& node);

class LayoutGroup : public Component {
 public:
  Padding padding;
  float spacing = 0;
  Alignment child_alignment = Alignment::UpperLeft;
  // Sets the children's size along an axis to their preferred size (or stretched, below).
  bool control_child_width = false;
  bool control_child_height = false;
  // Stretches children to fill the group along an axis (needs the matching control flag).
  bool child_force_expand_width = false;
  bool child_force_expand_height = false;

  void rebuild_now();
  // Children and padding, ignoring the node's own size.
  Vec2 preferred_size();
  void set_dirty() { dirty_ = true; }

 protected:
  explicit LayoutGroup(bool horizontal) : horizontal_(horizontal) {}
  void on_enable() override { dirty_ = true; }
  void late_update() override;

 private:
  std::uint64_t signature();

  bool horizontal_;
  bool dirty_ = true;
  std::uint64_t last_signature_ = 0;
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  HorizontalLayoutGroup() : LayoutGroup(true) {}
};

class VerticalLayoutGroup : public LayoutGroup {
 public:
  VerticalLayoutGroup() : LayoutGroup(false) {}
};

class ContentSizeFitter : public Component {
 public:
  enum class Fit { Unconstrained, PreferredSize };
  Fit horizontal_fit = Fit::Unconstrained;
  Fit vertical_fit = Fit::PreferredSize;

  void fit_now();

 protected:
  void late_update() override { fit_now(); }
};

}  // namespace engine
