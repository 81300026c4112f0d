#pragma once
// A real game against the reference server, played by a blocking client, kept as the messages
// and pictures the server sent: what the screenshot program and the benchmarks stage on the
// manual clock.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gameplay_test {

struct GameFixture {
  nlohmann::json startGame;               // START_GAME data
  std::vector<nlohmann::json> questions;  // QUESTION data, round by round
  std::vector<nlohmann::json> verdicts;   // the server's verdict of each round's answer
  std::vector<bool> correct;              // whether that answer was right
  std::vector<int> answers;               // what was answered: 1 TRUE, 0 FALSE
  nlohmann::json freezeReply;             // VERIFY_TOOL for the first round's FREEZE
  std::string endEvent;                   // "ELIMINATED" or "GAME_END"
  nlohmann::json endData;
  std::map<int, std::string> images;      // question id -> base64 WebP, every batch of the game
  std::string countdown;                  // base64 WebP
  std::string categoryPicture;            // the topic's picture, WebP bytes
  std::map<std::string, nlohmann::json> tables;  // language code -> the server's translation table
};

// Starts a server, plays one game (FREEZE to learn each answer, then right, wrong, wrong...)
// and fills the fixture; empty on success, else what went wrong.
std::string CollectGameFixture(GameFixture& out);

}  // namespace gameplay_test
