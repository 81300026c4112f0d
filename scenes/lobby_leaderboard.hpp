#pragma once
// The global leaderboard panel as the lobby scene holds it: its categories from the lobby's
// category store, and the lobby's back key told while a filter screen is open.
#include "global_leaderboard/category_source.hpp"

namespace engine {
class Node;
}

namespace Varnelo::GlobalLeaderboard {
class GlobalLeaderboardHandler;
}

namespace Varnelo::Scenes {

// The lobby's category store seen in the records' shape the leaderboard reads.
GlobalLeaderboard::LeaderboardCategorySource LobbyLeaderboardCategories();

// Builds the panel over the lobby's canvas, out of sight until the ranks tab of the navigation
// bar opens it (the lobby's own swipe up opens the previous games). While it is open the
// lobby's back key gives way to the panel's; its filter screens set IsLeaderboardFilterOpen.
GlobalLeaderboard::GlobalLeaderboardHandler* AttachGlobalLeaderboard(engine::Node* canvas, engine::Node* navBar,
                                                                     engine::Node* backKey);

}  // namespace Varnelo::Scenes
