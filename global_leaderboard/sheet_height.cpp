#include "global_leaderboard/sheet_height.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/node.hpp"

namespace Varnelo::GlobalLeaderboard {

float GlobalLeaderboardSheetHeight::Wanted() const {
  const engine::Node* parent = node().parent();
  if (!parent) return node().size_delta().y;
  // The board's root follows the safe area: its top inset is out of reach. A sheet on the
  // bottom edge grows over the bottom inset by itself (its size is more than its own height by
  // that much), and its content stays clear of it.
  const float grown = node().size().y - node().size_delta().y;
  const float top = parent->follows_safe_area() ? engine().layout_insets().top : 0.f;
  const float most = parent->rect().size.y - top - topGap - grown;
  if (height <= 0) return std::max(0.f, most);
  const float needed = height + (content ? content->size().y : 0.f);
  return std::max(0.f, std::min(needed, most));
}

void GlobalLeaderboardSheetHeight::Apply() {
  const float wanted = Wanted();
  if (node().size_delta().y != wanted) node().set_size_delta({node().size_delta().x, wanted});
}

}  // namespace Varnelo::GlobalLeaderboard
