#pragma once
// Builds the global leaderboard panel: its nodes, its components and their wiring, under a
// parent that covers the lobby screen. The lobby scene calls it; so do the tests and the
// screenshot program, on a lobby-sized canvas of their own.
#include <functional>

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
};

GlobalLeaderboardHandler* BuildGlobalLeaderboardPanel(engine::Node* parent, GlobalLeaderboardPanelOptions options);

}  // namespace Varnelo::GlobalLeaderboard
