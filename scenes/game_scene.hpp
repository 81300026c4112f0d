#pragma once
// The game scene ("BattleRoyalGamePlay"): the HUD and the card deck (game_hud.json), its card
// (card.json), the start countdown with its tutorial (countdown.json), the game-end screen, and
// the components that run the game, wired together. The caller adds the run-long singletons first.
namespace engine {
class Engine;
class Node;
}  // namespace engine

namespace Varnelo {
class Card;
}

namespace Varnelo::Scenes {

void BuildGameScene(engine::Engine& engine);
// One question card under parent (card.json): picture, text, tint stamps and its input components.
Card* BuildCard(engine::Node* parent);

}  // namespace Varnelo::Scenes
