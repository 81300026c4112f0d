#pragma once
// The global leaderboard layer's components, registered for layout files by their class names
// (with the layers' below); registering again is harmless.

namespace Varnelo::GlobalLeaderboard {

void RegisterLayoutTypes();

}  // namespace Varnelo::GlobalLeaderboard
