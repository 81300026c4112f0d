#pragma once
// Builds the global leaderboard panel: its nodes, its components and their wiring, under a
// parent that covers the lobby screen. The lobby scene calls it; so do the tests and the
// screenshot program, on a lobby-sized canvas of their own.
#include <functional>
#include <optional>

#include "global_leaderboard/category_source.hpp"
#include "global_leaderboard/global_leaderboard_api.hpp"
#include "global_leaderboard/global_leaderboard_item.hpp"

namespace engine {
class Node;
}

namespace Varnelo::GlobalLeaderboard {

class GlobalLeaderboardHandler;

struct GlobalLeaderboardPanelOptions {
  LeaderboardCategorySource categories;
  // The lobby's back handling hears whether a filter screen is open (IsLeaderboardFilterOpen).
  std::function<void(bool)> onFilterScreensOpen;
  // Replaces the REST request (tests).
  GlobalLeaderboardAPI::Fetch fetch;
  // Replaces where rows get their pictures (tests).
  const GlobalLeaderboardItem::Sources* rowSources = nullptr;
  // Adds the back-key handler (off when the lobby routes the back key itself).
  bool backKey = true;
  // Swipes on the scene's gesture detector open and close the panel; a scene whose own panels
  // take those swipes opens this one by a button instead.
  bool listenToSwipes = true;
  // Where the collapsed body sits (its y); the style's collapsed_y when unset. Below -body_height
  // the collapsed panel is out of sight.
  std::optional<float> collapsedY;
  // Heard when the panel starts to open (true) and once it has closed (false).
  std::function<void(bool)> onExpandedChanged;
};

GlobalLeaderboardHandler* BuildGlobalLeaderboardPanel(engine::Node* parent, GlobalLeaderboardPanelOptions options);

}  // namespace Varnelo::GlobalLeaderboard
