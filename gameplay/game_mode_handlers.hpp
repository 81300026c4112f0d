#pragma once
// What the card components need from the game mode that owns them.
#include "session/game_types.hpp"

namespace Varnelo {

class CardPool;

class IGameModeHandlers {
 public:
  virtual ~IGameModeHandlers() = default;
  virtual CardPool* GetCardPool() = 0;
  virtual SwipeActions CurrentToolEnum() const = 0;
  virtual void SetCurrentToolEnum(SwipeActions tool) = 0;
  virtual void NextQuestion() = 0;
  virtual void QuestionFailed() = 0;
};

}  // namespace Varnelo
