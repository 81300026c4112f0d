#pragma once
// The game scene's screenshots: each shot staged on the manual clock from a real game's
// messages and pictures, drawn off-screen.
#include <string>
#include <vector>

#include "screenshots/game_fixture.hpp"

namespace gameplay_test {

inline constexpr const char* kGameShots[] = {"StartCountdown",  "Tutorial",         "Card",
                                             "CardSwipingTrue", "CardSwipingFalse", "AnswerCorrect",
                                             "AnswerWrong",     "Freeze",           "ShowPercentages",
                                             "TimeOut",         "Eliminated",       "CardConnectionOverlay",
                                             "CardColourSafe",  "AnswerWrongColourSafe", "WatchCard",
                                             "WatchEnd"};

class GameStage;
// Builds the stage for one shot and runs it to the moment the shot shows.
void StageShot(GameStage& stage, const GameFixture& fixture, const std::string& shot);
GameStage* NewStage(const GameFixture& fixture, const std::string& shot);
// Writes DIR/540x960/NAME.png and DIR/1080x1920/NAME.png for every shot; empty on success.
std::string WriteGameScreenshots(const GameFixture& fixture, const std::string& folder, std::vector<std::string>* written);

}  // namespace gameplay_test
