#include "global_leaderboard/sheet_height.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/node.hpp"

namespace Varnelo::GlobalLeaderboard {

float GlobalLeaderboardSheetHeight::Wanted() const {
  const engine::Node* parent = node().parent();
  if (!parent) return node().size_delta().y;
  // The board's root follows the safe area, and a sheet on the bottom edge covers the inset
  // there: the top inset is out of reach, the bottom one is the sheet's to cover.
  const auto insets = engine().layout_insets();
  const bool onRoot = parent->follows_safe_area();
  const float most = parent->rect().size.y - (onRoot ? insets.top : 0.f) - topGap;
  if (height <= 0) return std::max(0.f, most);
  const float needed = height + (content ? content->size().y : 0.f) + insets.bottom;
  return std::max(0.f, std::min(needed, most));
}

void GlobalLeaderboardSheetHeight::Apply() {
  const float wanted = Wanted();
  if (node().size_delta().y != wanted) node().set_size_delta({node().size_delta().x, wanted});
}

}  // namespace Varnelo::GlobalLeaderboard
