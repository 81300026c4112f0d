/*
 * Finds the tintable drawables on a node and reads or writes their colour by trying a cast to each
 * known type in turn. A new drawable type has to be added to is_graphic(), graphic_color() and
 * set_graphic_color() alike. Until then it is not found, reads as white and ignores writes; a null
 * component behaves the same way.
 */
#include "engine/widgets/graphic.hpp"

#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"

namespace engine {

bool is_graphic(const Component* c) {
  return dynamic_cast<const Image*>(c) || dynamic_cast<const RawImage*>(c) || dynamic_cast<const Text*>(c);
}

Color graphic_color(const Component* c) {
  if (auto* i = dynamic_cast<const Image*>(c)) return i->color;
  if (auto* r = dynamic_cast<const RawImage*>(c)) return r->color;
  if (auto* t = dynamic_cast<const Text*>(c)) return t->color;
  return Color::white();
}

void set_graphic_color(Component* c, Color color) {
  if (auto* i = dynamic_cast<Image*>(c)) i->color = color;
  else if (auto* r = dynamic_cast<RawImage*>(c)) r->color = color;
  else if (auto* t = dynamic_cast<Text*>(c)) t->color = color;
}

Component* find_graphic(const Node& node) {
  for (const auto& c : node.components())
    if (!c->is_destroyed() && is_graphic(c.get())) return c.get();
  return nullptr;
}

// Depth first: a node's own graphics come before those of its children, which follow in child
// order.
static void collect(const Node& node, std::vector<Component*>& out) {
  for (const auto& c : node.components())
    if (!c->is_destroyed() && is_graphic(c.get())) out.push_back(c.get());
  for (std::size_t i = 0; i < node.child_count(); ++i) collect(*node.child(i), out);
}

// The pointers do not own the components, so they must not be kept beyond the components'
// lifetime.
std::vector<Component*> graphics_in_children(const Node& node) {
  std::vector<Component*> out;
  collect(node, out);
  return out;
}

}  // namespace engine
