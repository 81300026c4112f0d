#pragma once
// Builds the global leaderboard panel from its layout file (assets/ui/layouts/global_leaderboard.json)
// under a parent that covers the lobby screen, and connects it to what the screen hands it. The
// lobby scene calls it; so do the tests and the screenshot program, on a lobby-sized canvas of
// their own.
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
  // Swipes on the scene's gesture detector open and close the panel; a scene whose own panels
  // take those swipes opens this one by a button instead.
  bool listenToSwipes = true;
  // The collapsed body out of sight below the screen instead of a strip at its bottom.
  bool collapsedOutOfSight = false;
  // Heard when the panel starts to open (true) and once it has closed (false).
  std::function<void(bool)> onExpandedChanged;
};

// Null only when the layout file is broken (its errors are logged).
GlobalLeaderboardHandler* BuildGlobalLeaderboardPanel(engine::Node* parent, GlobalLeaderboardPanelOptions options);

// A list row (or, with `own`, a row like the pinned one with the rank change) from the layout
// file's templates.
GlobalLeaderboardItem* SpawnLeaderboardRow(engine::Node* parent, bool own = false);

}  // namespace Varnelo::GlobalLeaderboard
