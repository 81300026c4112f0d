#pragma once
// Puts a screen's parts inside the safe area: on a screen root, its bars and content clear a
// notch and a home indicator while its backdrop and shades still fill the screen
// (Node::set_follows_safe_area).
#include "engine/component.hpp"
#include "engine/node.hpp"

namespace engine {

class SafeArea : public Component {
 protected:
  void awake() override { node().set_follows_safe_area(true); }
  void on_destroy() override { node().set_follows_safe_area(false); }
};

}  // namespace engine
