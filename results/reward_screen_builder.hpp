#pragma once
// The reward screen (assets/ui/layouts/reward.json); hidden until Init opens it.
namespace engine {
class Node;
}

namespace Varnelo::BattleRoyal {

class GameEndRewardScreen;

GameEndRewardScreen* BuildGameEndRewardScreen(engine::Node* parent);

}  // namespace Varnelo::BattleRoyal
