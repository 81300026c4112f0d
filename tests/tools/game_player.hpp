#pragma once
// Plays one game on a reference server over a plain socket, as a member of the session record,
// spending tools as it goes: what the game scene will do, reduced to what the tools and the
// reward screen need (cooling slots, and the real ELIMINATED or GAME_END record).
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace toolstest {

enum class Strategy {
  // SHOW and PASS on the first question, FREEZE and its verdict on the next, PASS after: with
  // bots that always miss, the player is the last one standing.
  Win,
  // SHOW on the first question and no answers: out after the lives run out.
  Lose,
};

struct PlayedGame {
  std::string error;          // empty when the game was played to its end
  std::string endEvent;       // "ELIMINATED" or "GAME_END"
  nlohmann::json endData;     // that event's data
  nlohmann::json lobbyData;   // LOBBY_DATA after the game: the next lobby
  std::vector<std::string> toolsSpent;  // PASS, FREEZE, SHOW as the server accepted them
};

// A settings file for the server: bots that answer right with this chance.
std::string WriteBotSettings(const std::string& folder, double accuracy);

PlayedGame PlayGame(int port, const std::string& sessionJson, Strategy strategy);

}  // namespace toolstest
