#include "global_leaderboard/list_edge_fade.hpp"

#include <algorithm>

#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"

namespace Varnelo::GlobalLeaderboard {

namespace {

// The share of a band shown for `beyond` units of list past its edge: it comes in over the
// band's own height, so the first rows scrolled away fade in rather than pop.
float Amount(const engine::Node* band, float beyond) {
  if (!band) return 0;
  const float height = band->size().y;
  if (height <= 0) return beyond > 0 ? 1.f : 0.f;
  return std::clamp(beyond / height, 0.f, 1.f);
}

void Paint(engine::Node* node, const engine::Color& color, bool self) {
  if (!node) return;
  if (auto* image = node->get_component<engine::Image>(); image && !self) image->color = color;
  for (std::size_t i = 0; i < node->child_count(); ++i) Paint(node->child(i), color, false);
}

}  // namespace

float GlobalLeaderboardListFade::TopAmount() const {
  // The content hangs from the view's top; its y is how far it has been scrolled up.
  if (!content) return 0;
  return Amount(top, content->anchored_position().y);
}

float GlobalLeaderboardListFade::BottomAmount() const {
  if (!content || !view) return 0;
  const float below = content->size().y - view->size().y - content->anchored_position().y;
  return Amount(bottom, below);
}

void GlobalLeaderboardListFade::Apply() {
  const engine::Image* source = colorSource ? colorSource->get_component<engine::Image>() : nullptr;
  for (auto [band, amount] : {std::pair{top, TopAmount()}, std::pair{bottom, BottomAmount()}}) {
    if (!band) continue;
    band->set_group_opacity(amount);
    // The band's own root stays clear; its strips carry the colour at their own opacities.
    if (source) Paint(band, source->color, true);
  }
  if (!source) return;
  for (engine::Node* part : tinted)
    if (auto* image = part ? part->get_component<engine::Image>() : nullptr) image->color = source->color;
  for (engine::Node* fade : tintedFades) Paint(fade, source->color, true);
}

}  // namespace Varnelo::GlobalLeaderboard
