#pragma once
// The look of the reward screen, in the current style; hidden until Init opens it.
namespace engine {
class Node;
}

namespace Varnelo::BattleRoyal {

class GameEndRewardScreen;

inline constexpr int kPrizeSlots = 5;

GameEndRewardScreen* BuildGameEndRewardScreen(engine::Node* parent);

}  // namespace Varnelo::BattleRoyal
