/*
 * Measures the children of row and column groups and places them, and sizes nodes to what they
 * hold. In each late update a group hashes its own size and its children's preferred sizes, and
 * rebuilds if the hash moved or it was marked dirty. A rebuild works from the inside out: nested
 * groups and fitters settle first, then the group's own fitter, and only then are children sized
 * and positioned in the space that results. Measuring recurses the same way, since a child that is
 * itself a group is measured from its own children.
 */
#include "engine/widgets/layout.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/text_metrics.hpp"

namespace engine {
namespace {

bool takes_part(const Node& child) {
  if (!child.active_self() || child.is_destroyed()) return false;
  auto* element = child.get_component<LayoutElement>();
  return !(element && element->ignore_layout);
}

// 0 for start, 0.5 centre, 1 end, along x (left to right) and y (top to bottom).
Vec2 alignment_factor(Alignment a) {
  // Relies on the enum listing three columns per row: LowerCenter is 7, so 7 % 3 = 1 gives x 0.5
  // and 7 / 3 = 2 gives y 1. Reordering Alignment breaks this.
  const int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

void mix(std::uint64_t& h, std::uint64_t v) { h = (h ^ v) * 1099511628211ull; }
std::uint64_t bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

// Each axis is settled on its own: with a preferred_width of 120 and no preferred_height, a text
// node reports 120 wide and its measured height.
Vec2 preferred_size(Node& node) {
  Vec2 size = node.size();
  bool width_set = false, height_set = false;
  if (auto* element = node.get_component<LayoutElement>()) {
    if (element->preferred_width >= 0) { size.x = element->preferred_width; width_set = true; }
    if (element->preferred_height >= 0) { size.y = element->preferred_height; height_set = true; }
    if (width_set && height_set) return size;
  }
  Vec2 wanted = size;
  bool has_wanted = false;
  if (auto* group = node.get_component<LayoutGroup>()) {
    wanted = group->preferred_size();
    has_wanted = true;
  } else if (auto* text = node.get_component<Text>()) {
    // A fitter that leaves the width alone wraps the text at the node's width.
    float wrap_at = 0;
    if (auto* fitter = node.get_component<ContentSizeFitter>();
        text->wrap && (!fitter || fitter->horizontal_fit == ContentSizeFitter::Fit::Unconstrained))
      wrap_at = node.size().x;
    wanted = TextMetrics::measure(text->text, text->font_size, wrap_at);
    // Unwrapped, it takes the width it is drawn with, in its own face, weight and case.
    if (wrap_at <= 0) wanted.x = TextMetrics::line_width(*text);
    has_wanted = true;
  }
  if (has_wanted) {
    if (!width_set) size.x = wanted.x;
    if (!height_set) size.y = wanted.y;
  }
  return size;
}

// Sums along the group's axis and takes the largest across it. A row of 100x40 and 60x50 with
// spacing 10 and padding 5 all round gives 100 + 60 + 10 + 10 = 180 by 50 + 10 = 60.
Vec2 LayoutGroup::preferred_size() {
  float along = 0, across = 0;
  int count = 0;
  for (std::size_t i = 0; i < node().child_count(); ++i) {
    Node& child = *node().child(i);
    if (!takes_part(child)) continue;
    const Vec2 s = engine::preferred_size(child);
    along += horizontal_ ? s.x : s.y;
    across = std::max(across, horizontal_ ? s.y : s.x);
    ++count;
  }
  // Without the count check an empty group would come out one spacing too small.
  if (count > 1) along += spacing * static_cast<float>(count - 1);
  const float pad_x = padding.left + padding.right, pad_y = padding.top + padding.bottom;
  return horizontal_ ? Vec2{along + pad_x, across + pad_y} : Vec2{across + pad_x, along + pad_y};
}

// Padding, spacing, alignment and the control flags are not hashed, so changing them at run time
// needs set_dirty() or rebuild_now().
std::uint64_t LayoutGroup::signature() {
  std::uint64_t h = 14695981039346656037ull;
  const Vec2 own = node().size();
  mix(h, bits(own.x));
  mix(h, bits(own.y));
  for (std::size_t i = 0; i < node().child_count(); ++i) {
    Node& child = *node().child(i);
    // Children that take no part are hashed too, with another mark, so switching one on or off
    // alters the signature even when its size stays the same.
    mix(h, takes_part(child) ? 1 : 2);
    const Vec2 s = engine::preferred_size(child);
    mix(h, bits(s.x));
    mix(h, bits(s.y));
  }
  return h;
}

void LayoutGroup::late_update() {
  const std::uint64_t sig = signature();
  if (dirty_ || sig != last_signature_) rebuild_now();
}

void LayoutGroup::rebuild_now() {
  // Children that fit themselves go first, so the row is built from their final sizes.
  std::vector<Node*> children;
  for (std::size_t i = 0; i < node().child_count(); ++i) {
    Node* child = node().child(i);
    if (!takes_part(*child)) continue;
    if (auto* group = child->get_component<LayoutGroup>()) group->rebuild_now();
    if (auto* fitter = child->get_component<ContentSizeFitter>()) fitter->fit_now();
    children.push_back(child);
  }
  // Has to run before the size is read below, because it may resize this node.
  if (auto* fitter = node().get_component<ContentSizeFitter>()) fitter->fit_now();

  const Vec2 own = node().size();
  const float inner_w = std::max(0.0f, own.x - padding.left - padding.right);
  const float inner_h = std::max(0.0f, own.y - padding.top - padding.bottom);
  const float inner_along = horizontal_ ? inner_w : inner_h;
  const float inner_across = horizontal_ ? inner_h : inner_w;
  const bool control_along = horizontal_ ? control_child_width : control_child_height;
  const bool control_across = horizontal_ ? control_child_height : control_child_width;
  const bool expand_along = horizontal_ ? child_force_expand_width : child_force_expand_height;
  const bool expand_across = horizontal_ ? child_force_expand_height : child_force_expand_width;

  std::vector<Vec2> sizes;
  float total = 0;
  for (Node* child : children) {
    Vec2 s = control_along || control_across ? engine::preferred_size(*child) : child->size();
    // An axis the group does not control keeps the child's current size, whatever its preferred
    // size is.
    if (!control_along) (horizontal_ ? s.x : s.y) = horizontal_ ? child->size().x : child->size().y;
    if (!control_across) (horizontal_ ? s.y : s.x) = horizontal_ ? child->size().y : child->size().x;
    sizes.push_back(s);
    total += horizontal_ ? s.x : s.y;
  }
  const float gaps = children.size() > 1 ? spacing * static_cast<float>(children.size() - 1) : 0;
  // Shares out spare room only; children that are too large are not shrunk. With 300 inside,
  // children of 100 and 60 and a gap of 20, each gains (300 - 160 - 20) / 2 = 60.
  if (control_along && expand_along && !children.empty() && total + gaps < inner_along) {
    const float extra = (inner_along - total - gaps) / static_cast<float>(children.size());
    for (Vec2& s : sizes) (horizontal_ ? s.x : s.y) += extra;
    total = inner_along - gaps;
  }

  const Vec2 align = alignment_factor(child_alignment);
  const float align_along = horizontal_ ? align.x : align.y;
  const float align_across = horizontal_ ? align.y : align.x;
  float cursor = (inner_along - total - gaps) * align_along;
  // Children that overflow start at the padding edge and run past the far end, whatever the
  // alignment.
  if (cursor < 0) cursor = 0;

  for (std::size_t i = 0; i < children.size(); ++i) {
    Node* child = children[i];
    Vec2 s = sizes[i];
    if (control_across && expand_across) (horizontal_ ? s.y : s.x) = inner_across;
    const float child_along = horizontal_ ? s.x : s.y;
    const float child_across = horizontal_ ? s.y : s.x;
    const float across_offset = (inner_across - child_across) * align_across;
    // Offsets measured from the group's top-left corner, x right and y down.
    const float x = padding.left + (horizontal_ ? cursor : across_offset);
    const float y = padding.top + (horizontal_ ? across_offset : cursor);
    const Vec2 before = child->size();
    child->set_anchors({0, 1}, {0, 1});
    child->set_size_delta(s);
    // A nested group laid out against its old size is laid out again.
    if (!(before == s))
      if (auto* group = child->get_component<LayoutGroup>()) group->rebuild_now();
    const Vec2 pivot = child->pivot();
    // The position is that of the pivot, and y is negated because node space points up: a 100x40
    // child at x 10, y 20 with a centred pivot goes to {60, -40}.
    child->set_anchored_position({x + pivot.x * s.x, -(y + (1 - pivot.y) * s.y)});
    cursor += child_along + spacing;
  }
  dirty_ = false;
  // Hashed again because the rebuild itself may have changed sizes; the hash from before it would
  // cause another rebuild next frame.
  last_signature_ = signature();
}

void ContentSizeFitter::fit_now() {
  if (horizontal_fit == Fit::Unconstrained && vertical_fit == Fit::Unconstrained) return;
  const Vec2 wanted = preferred_size(node());
  Vec2 size = node().size();
  if (horizontal_fit == Fit::PreferredSize) size.x = wanted.x;
  if (vertical_fit == Fit::PreferredSize) size.y = wanted.y;
  if (!(size == node().size())) node().set_size(size);
}

}  // namespace engine
