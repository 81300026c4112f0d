#pragma once
// The game scene's layout ("BattleRoyalGamePlay"): the HUD, the card deck and its card
// template, the start countdown with its tutorial, the game-end screen, and the components
// that run the game, wired together. The caller adds the run-long singletons first.
namespace engine {
class Engine;
class Node;
}  // namespace engine

namespace Varnelo {
class Card;
}

namespace Varnelo::Scenes {

void BuildGameScene(engine::Engine& engine);
// One question card's nodes under parent: picture, text, tint stamps and its input components.
Card* BuildCard(engine::Node* parent);

}  // namespace Varnelo::Scenes
