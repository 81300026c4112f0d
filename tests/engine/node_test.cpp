/*
 * Checks how engine nodes are laid out in 2D and how the node tree behaves: anchors and
 * stretching, world transforms, reparenting, lookup by path, active state and opacity. Each test
 * builds a small tree in a fresh headless engine and compares the results with figures worked out
 * by hand. The expected positions are measured from the middle of the panel, with y pointing up.
 */
#include <gtest/gtest.h>

#include "engine/headless.hpp"

using engine::Vec2;

namespace {

void expect_near(Vec2 a, Vec2 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-3) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3) << what;
}

struct Nodes : ::testing::Test {
  engine::Headless h;
  // Refers into h, so h must be declared first.
  engine::Engine& e = h.engine();
};

TEST_F(Nodes, AnchorsPivotAndSizeOffsetPlaceTheRectangle) {
  engine::Node* panel = e.create_node("panel");
  panel->place({0, 0}, {1000, 800});
  engine::Node* child = panel->add_child("child");

  // Size is the anchor span times the panel size plus size_delta: the stretched case gives 1000 -
  // 20 = 980 by 800 - 20 = 780. Position is the anchor point plus the anchored offset: the bottom
  // strip hangs from y = -400, and 30 more gives -370.
  struct Case {
    const char* name;
    Vec2 anchor_min, anchor_max, pivot, anchored, size_delta;
    Vec2 want_local, want_size;
  } cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50}, {10, 20}, {100, 50}},
      {"top-left corner, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 50}, {-500, 400}, {100, 50}},
      {"stretched with 10 inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {0, 0}, {980, 780}},
      {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 100}, {0, -370}, {1000, 100}},
  };
  for (const auto& c : cases) {
    child->set_anchors(c.anchor_min, c.anchor_max);
    child->set_pivot(c.pivot);
    child->set_anchored_position(c.anchored);
    child->set_size_delta(c.size_delta);
    expect_near(child->local_position(), c.want_local, c.name);
    expect_near(child->size(), c.want_size, c.name);
  }
}

TEST_F(Nodes, StretchInsetsEachEdge) {
  engine::Node* panel = e.create_node("panel");
  panel->place({0, 0}, {1000, 800});
  engine::Node* c = panel->add_child("c");
  // An off-centre pivot shows that the insets do not depend on it.
  c->set_pivot({0.25f, 0.75f});
  // The insets go left, bottom, right, top: -500 + 10 = -490, -400 + 20 = -380, 500 - 30 = 470 and
  // 400 - 40 = 360.
  c->stretch(10, 20, 30, 40);
  const engine::Affine m = c->local_to_parent();
  const engine::Rect r = c->rect();
  expect_near(m.apply(r.min), {-490, -380}, "min corner");
  expect_near(m.apply(r.max()), {470, 360}, "max corner");
}

TEST_F(Nodes, WorldTransformComposesRotationScaleAndPosition) {
  engine::Node* parent = e.create_node("parent");
  parent->place({100, 0}, {200, 200});
  parent->set_rotation(90);
  parent->set_scale(2);
  engine::Node* child = parent->add_child("child");
  child->place({10, 0}, {10, 10});
  // (10,0) scaled by 2 is (20,0), rotated 90 degrees is (0,20), moved by (100,0).
  expect_near(child->world_position(), {100, 20}, "world position");
  EXPECT_NEAR(child->world_rotation(), 90, 1e-4);
  EXPECT_TRUE(child->contains_world_point({100, 20}));
  // This is where the child would be if the parent's rotation were left out.
  EXPECT_FALSE(child->contains_world_point({120, 0}));
  // Undoes the parent step by step: minus (100,0) is (0,40), turned back by 90 degrees is (40,0),
  // halved is (20,0).
  child->set_world_position({100, 40});
  expect_near(child->anchored_position(), {20, 0}, "set world position");
}

TEST_F(Nodes, ReparentingKeepsWorldPlaceWhenAsked) {
  engine::Node* a = e.create_node("a");
  a->place({300, 0}, {100, 100});
  engine::Node* b = e.create_node("b");
  b->place({-200, 100}, {100, 100});
  b->set_rotation(45);
  b->set_scale(2);
  engine::Node* c = a->add_child("c");
  c->place({10, 10}, {20, 20});
  const Vec2 world = c->world_position();
  // Keeping the world place means c must cancel b's transform, so its own scale becomes 1 / 2 =
  // 0.5.
  c->set_parent(b, true);
  expect_near(c->world_position(), world, "keep world");
  EXPECT_NEAR(c->world_rotation(), 0, 1e-3);
  EXPECT_NEAR(c->scale().x, 0.5f, 1e-4);

  engine::Node* d = a->add_child("d");
  d->place({10, 10}, {20, 20});
  // Without it the local numbers stay as they are and the node moves in the world.
  d->set_parent(b, false);
  expect_near(d->anchored_position(), {10, 10}, "keep local");
}

TEST_F(Nodes, SiblingOrderAndLookupByNameAndPath) {
  engine::Node* root = e.create_node("Canvas");
  engine::Node* a = root->add_child("A");
  engine::Node* b = root->add_child("B");
  engine::Node* deep = b->add_child("Panel")->add_child("Button");
  EXPECT_EQ(a->sibling_index(), 0);
  b->set_as_first_sibling();
  EXPECT_EQ(b->sibling_index(), 0);
  EXPECT_EQ(a->sibling_index(), 1);
  a->set_sibling_index(0);
  EXPECT_EQ(root->child(0), a);
  // Node lookup starts below the node, while the engine's path begins with the root's own name.
  EXPECT_EQ(root->find("B/Panel/Button"), deep);
  EXPECT_EQ(e.find("Canvas/B/Panel/Button"), deep);
  EXPECT_EQ(root->find("B/Missing/Button"), nullptr);
  EXPECT_EQ(deep->path(), "Canvas/B/Panel/Button");
}

TEST_F(Nodes, ReparentingUnderAnInactiveParentDeactivates) {
  engine::Node* off = e.create_node("off");
  off->set_active(false);
  engine::Node* n = e.create_node("n");
  n->set_parent(off);
  EXPECT_FALSE(n->active_in_hierarchy());
  // Only the parent had been switched off; n's own flag was untouched, so leaving the parent makes
  // it active again.
  n->set_parent(nullptr);
  EXPECT_TRUE(n->active_in_hierarchy());
  // A node cannot become its own descendant.
  engine::Node* kid = n->add_child("kid");
  // The call is ignored and n stays a root.
  n->set_parent(kid);
  EXPECT_EQ(n->parent(), nullptr);
}

TEST_F(Nodes, OpacityGroupsMultiplyDownTheTree) {
  engine::Node* a = e.create_node("a");
  engine::Node* b = a->add_child("b");
  engine::Node* c = b->add_child("c");
  a->set_group_opacity(0.5f);
  c->set_group_opacity(0.5f);
  EXPECT_FLOAT_EQ(b->effective_opacity(), 0.5f);
  // b has no opacity of its own set and passes on 0.5, so c ends at 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(c->effective_opacity(), 0.25f);
}

}  // namespace
