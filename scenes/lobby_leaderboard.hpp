#pragma once
// The global leaderboard panel as the lobby scene holds it: its categories from the lobby's
// category store, and the lobby's back key told while a filter screen is open.
#include <functional>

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

// Builds the panel over the lobby's canvas; filterOpen hears whether a filter screen is open.
GlobalLeaderboard::GlobalLeaderboardHandler* AttachGlobalLeaderboard(engine::Node* canvas,
                                                                     std::function<void(bool)> filterOpen);

}  // namespace Varnelo::Scenes
