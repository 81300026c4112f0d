#pragma once
// Where the game hands over at its end for this player: the outcome (eliminated or game over),
// rank, score, prize and rounds, the next lobby's countdown and the way back to the lobby. A
// plain stand-in until the full reward screen arrives; it keeps that screen's entry points.
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/component.hpp"
#include "core/json/ordered_map.hpp"
#include "core/records/socket_events.hpp"
#include "core/records/socket_records.hpp"

namespace engine {
class Text;
class Button;
}  // namespace engine

namespace Varnelo::BattleRoyal {

class GameEndRewardScreen : public engine::Component {
 public:
  engine::Node* _panel = nullptr;
  engine::Text* txt_Title = nullptr;
  engine::Text* txt_Icon = nullptr;
  engine::Text* txt_Rank = nullptr;
  engine::Text* txt_Score = nullptr;
  engine::Text* txt_Prize = nullptr;
  engine::Text* txt_Rounds = nullptr;
  engine::Text* txt_NextLobby = nullptr;
  engine::Button* _backButton = nullptr;

  void Init(Network::SocketEvents eventName, const Network::EliminatedEvent& eliminatedEvent, int clubId);
  void UpdatePrizes(const Network::OrderedMap<std::string, float>& prizes);
  void StartCount(std::int64_t nextLobbyStartMs);
  bool IsShown() const { return _shown; }
  Network::SocketEvents EventName() const { return _eventName; }
  const Network::EliminatedEvent& Result() const { return _result; }
  int ClubId() const { return _clubId; }

 protected:
  void start() override;
  void update() override;

 private:
  bool _shown = false;
  Network::SocketEvents _eventName = Network::SocketEvents::UNDEFINED;
  Network::EliminatedEvent _result;
  int _clubId = 0;
  std::int64_t _nextLobbyMs = 0;
  Network::OrderedMap<std::string, float> _prizes;
};

}  // namespace Varnelo::BattleRoyal
