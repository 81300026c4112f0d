#pragma once
// The drawables that carry a tint colour (Image, RawImage, Text), reached without knowing which.
#include <vector>

#include "engine/math.hpp"

namespace engine {

class Component;
class Node;

bool is_graphic(const Component* c);
Color graphic_color(const Component* c);
void set_graphic_color(Component* c, Color color);
// The first graphic on a node, or nullptr.
Component* find_graphic(const Node& node);
// Every graphic on the node and below it, inactive ones included.
std::vector<Component*> graphics_in_children(const Node& node);

}  // namespace engine
