/*
 * Checks where layout groups put their children, how a fitter sizes a node to its content, and how
 * text is measured without a font. The group tests place children of known size, call rebuild_now
 * or step frames, and read each position through top_left_in, which turns it into a distance from
 * the group's top-left corner. The fitter tests compare the node's size with sums written out by
 * hand. The measure used for text is shared by the whole program, so the test that replaces it
 * also resets it.
 */
#include <gtest/gtest.h>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/layout.hpp"
#include "engine/widgets/text_metrics.hpp"

namespace engine {
namespace {

// The position given here is only a placeholder, as the group decides where the child goes.
Node* sized_child(Node* parent, const char* name, Vec2 size) {
  Node* c = parent->add_child(name);
  c->place({0, 0}, size);
  return c;
}

// The child's rectangle in the group's space, as (left, top) from the group's top-left corner.
Vec2 top_left_in(Node* group, Node* child) {
  const Rect g = group->rect();
  const Rect r = child->rect();
  // The y axis points up, so the top edge is the largest y. The corner goes through the child's
  // own transform first, which makes the result independent of the child's pivot.
  const Vec2 corner = child->local_to_parent().apply({r.min.x, r.max().y});
  return {corner.x - g.min.x, g.max().y - corner.y};
}

TEST(LayoutGroup, VerticalStacksWithPaddingAndSpacing) {
  Headless h;
  Node* group = h.engine().create_node("Group");
  group->place({0, 0}, {300, 600});
  auto* layout = group->add_component<VerticalLayoutGroup>();
  // The third value is the top padding: the first child starts 20 down and 10 in.
  layout->padding = {10, 10, 20, 0};
  layout->spacing = 5;
  Node* a = sized_child(group, "A", {100, 50});
  Node* b = sized_child(group, "B", {120, 70});
  // An inactive child takes neither its height nor a gap, so C follows B directly at 20 + 50 + 5 +
  // 70 + 5 = 150.
  Node* hidden = sized_child(group, "Hidden", {100, 999});
  hidden->set_active(false);
  Node* c = sized_child(group, "C", {80, 30});
  layout->rebuild_now();
  EXPECT_EQ(top_left_in(group, a), (Vec2{10, 20}));
  EXPECT_EQ(top_left_in(group, b), (Vec2{10, 75}));
  EXPECT_EQ(top_left_in(group, c), (Vec2{10, 150}));
  // The width is that of the widest child, 120, plus 10 on either side.
  EXPECT_EQ(layout->preferred_size(), (Vec2{140, 20 + 50 + 5 + 70 + 5 + 30}));
}

struct AlignCase {
  Alignment alignment;
  Vec2 first_top_left;
};

// In the centre the row starts at (400 - 160) / 2 = 120 across and (100 - 40) / 2 = 30 down; at
// the lower right it starts at 240 and 60.
TEST(LayoutGroup, HorizontalAlignsTheRowInsideTheGroup) {
  // Two children of 100 x 40 and 50 x 20, spacing 10, in a 400 x 100 group: the row is 160 wide.
  const AlignCase cases[] = {
      {Alignment::UpperLeft, {0, 0}},
      {Alignment::MiddleCenter, {120, 30}},
      {Alignment::LowerRight, {240, 60}},
  };
  for (const auto& tc : cases) {
    Headless h;
    Node* group = h.engine().create_node("Row");
    // The group is placed away from the origin, because its own position must not leak into that
    // of its children.
    group->place({50, -20}, {400, 100});
    auto* layout = group->add_component<HorizontalLayoutGroup>();
    layout->spacing = 10;
    layout->child_alignment = tc.alignment;
    Node* a = sized_child(group, "A", {100, 40});
    Node* b = sized_child(group, "B", {50, 20});
    layout->rebuild_now();
    EXPECT_EQ(top_left_in(group, a), tc.first_top_left) << static_cast<int>(tc.alignment);
    const Vec2 second = top_left_in(group, b);
    // Only x is checked: the second child is less tall, so its top depends on the alignment. It
    // starts 100 + 10 after the first.
    EXPECT_FLOAT_EQ(second.x, tc.first_top_left.x + 110);
  }
}

TEST(LayoutGroup, ControlledChildrenExpandToFill) {
  Headless h;
  Node* group = h.engine().create_node("Row");
  group->place({0, 0}, {300, 80});
  auto* layout = group->add_component<HorizontalLayoutGroup>();
  // Control allows the group to set the children's sizes, and expand tells it to use up the spare
  // room.
  layout->control_child_width = layout->control_child_height = true;
  layout->child_force_expand_width = layout->child_force_expand_height = true;
  Node* a = sized_child(group, "A", {10, 10});
  Node* b = sized_child(group, "B", {50, 10});
  layout->rebuild_now();
  // The 240 left over is shared equally.
  EXPECT_EQ(a->size(), (Vec2{130, 80}));
  // 300 - 10 - 50 leaves 240, so each child gains 120 on top of its own width: 130 and 170. Across
  // the row both take the full height of 80.
  EXPECT_EQ(b->size(), (Vec2{170, 80}));
  EXPECT_EQ(top_left_in(group, b), (Vec2{130, 0}));
}

TEST(LayoutGroup, RebuildsByItselfWhenAChildAppears) {
  Headless h;
  Node* group = h.engine().create_node("Column");
  group->place({0, 0}, {200, 400});
  group->add_component<VerticalLayoutGroup>();
  Node* a = sized_child(group, "A", {100, 50});
  // Nothing calls rebuild_now in this test; the step alone has to bring the layout up to date,
  // also after a child is switched off.
  h.step();
  Node* b = sized_child(group, "B", {100, 50});
  h.step();
  EXPECT_EQ(top_left_in(group, a), (Vec2{0, 0}));
  EXPECT_EQ(top_left_in(group, b), (Vec2{0, 50}));
  a->set_active(false);
  h.step();
  EXPECT_EQ(top_left_in(group, b), (Vec2{0, 0}));
}

TEST(ContentSizeFitter, GrowsAListToItsChildren) {
  Headless h;
  Node* list = h.engine().create_node("List");
  list->place({0, 0}, {300, 10});
  auto* layout = list->add_component<VerticalLayoutGroup>();
  layout->spacing = 10;
  layout->padding.top = layout->padding.bottom = 5;
  list->add_component<ContentSizeFitter>();
  for (int i = 0; i < 3; ++i) sized_child(list, "Row", {300, 100});
  layout->rebuild_now();
  // The initial height of 10 gives way to the sum, 330, while the width stays as placed: the
  // fitter's defaults leave it alone.
  EXPECT_FLOAT_EQ(list->size().y, 5 + 3 * 100 + 2 * 10 + 5);
  EXPECT_FLOAT_EQ(list->size().x, 300);
}

TEST(ContentSizeFitter, SizesTextByTheInstalledMeasure) {
  Headless h;
  Node* label = h.engine().create_node("Label");
  label->place({0, 0}, {1000, 10});
  auto* text = label->add_component<Text>();
  text->text = "Hello";
  text->font_size = 40;
  auto* fitter = label->add_component<ContentSizeFitter>();
  fitter->horizontal_fit = ContentSizeFitter::Fit::PreferredSize;
  fitter->fit_now();
  // Five characters at 0.55 of the font size give 110, and one line at 1.2 gives 48.
  EXPECT_NEAR(label->size().x, 5 * 0.55f * 40, 1e-3);
  EXPECT_NEAR(label->size().y, 1.2f * 40, 1e-3);

  TextMetrics::set_measure([](std::string_view, float, float) { return Vec2{7, 9}; });
  fitter->fit_now();
  EXPECT_EQ(label->size(), (Vec2{7, 9}));
  // The measure is static, so it would stay in force for later tests in the same process if it
  // were not reset.
  TextMetrics::set_measure({});
}

TEST(TextMetrics, RoughMeasureCountsCharactersLinesAndWraps) {
  struct Case {
    const char* text;
    float max_width;
    Vec2 size;
  };
  const Case cases[] = {
      {"", 0, {0, 12}},
      {"abcd", 0, {22, 12}},
      {"ab\nabcd", 0, {22, 24}},
      {"\xC3\xA9t\xC3\xA9", 0, {16.5f, 12}},  // three characters, five bytes
      {"abcdefghij", 22, {22, 36}},          // 55 wide at 22 per line: three lines
  };
  for (const auto& c : cases) {
    const Vec2 s = TextMetrics::rough_measure(c.text, 10, c.max_width);
    EXPECT_NEAR(s.x, c.size.x, 1e-3) << c.text;
    EXPECT_NEAR(s.y, c.size.y, 1e-3) << c.text;
  }
}

}  // namespace
}  // namespace engine
