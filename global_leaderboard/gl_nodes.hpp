#pragma once
// Small node builders the leaderboard's rows and panel share: a centred box, a one-line label,
// a flat or rounded fill.
#include "engine/math.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"

namespace Varnelo::GlobalLeaderboard::Nodes {

inline engine::Node* Box(engine::Node* parent, const char* name, engine::Vec2 pos, engine::Vec2 size) {
  engine::Node* n = parent->add_child(name);
  n->place(pos, size);
  return n;
}

inline engine::Text* Label(engine::Node* parent, const char* name, engine::Vec2 pos, engine::Vec2 size, float font,
                           engine::Color color, bool bold = false, engine::HAlign align = engine::HAlign::Center) {
  auto* t = Box(parent, name, pos, size)->add_component<engine::Text>();
  t->font_size = font;
  t->color = color;
  t->bold = bold;
  t->align = align;
  t->wrap = false;
  return t;
}

inline engine::Image* Fill(engine::Node* n, engine::Color color, float radius, bool raycast = false) {
  auto* image = n->add_component<engine::Image>();
  image->color = color;
  image->corner_radius = radius;
  image->raycast = raycast;
  return image;
}

}  // namespace Varnelo::GlobalLeaderboard::Nodes
