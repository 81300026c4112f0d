// What reaches the terminal: the transcript's lines, and a person's game told from the socket's
// messages both ways.
#include <gtest/gtest.h>

#include "app/console_router.hpp"
#include "app/game_transcript.hpp"
#include "engine/console.hpp"
#include "support/temp_folder.hpp"

namespace {

using varnelo_app::GameTranscript;
using varnelo_app::IsTranscriptLine;

TEST(Terminal, TranscriptLinesByTheirStart) {
  for (const char* line :
       {"bot: round 1 answer TRUE after 0.42 s", "game: verdict question=3 correct lives=2 score=306",
        "host screen: LOBBY", "varnelo: the whole console goes to x", "screenshot: a.png"})
    EXPECT_TRUE(IsTranscriptLine(line)) << line;
  // The indented "bot:" line shows that the match is made at the very first character, with no
  // leading spaces skipped.
  for (const char* line : {"Message Received from ws://127.0.0.1:1/socket, Data : {\"data\":{}}",
                           "card: question=1 display=1 shown=2 late_ms=1", "CALLLLLLLLLED 2027", "", " bot: indented",
                           "Success: http://x/game-reader/api/x  {\"success\":true}"})
    EXPECT_FALSE(IsTranscriptLine(line)) << line;
}

TEST(Terminal, EveryLineGoesToTheFileAndOnlyTheTranscriptToTheTerminal) {
  test_support::TempFolder dir;
  // Capture begins before the router is made and ends after its block closes, so it covers the
  // router's whole life.
  testing::internal::CaptureStdout();
  {
    // With false, only transcript lines reach the terminal; with true, as further down, every line
    // does. The block destroys the router before the file is read back.
    varnelo_app::ConsoleRouter router(dir / "console.txt", false);
    engine::Console::log("bot: playing");
    engine::Console::log(R"(Event: START_GAME, Data: {"lobbyId":"L1"})");
    engine::Console::error("Failed: http://x/ Couldn't connect to server");
  }
  const std::string terminal = testing::internal::GetCapturedStdout();
  EXPECT_EQ(terminal, "bot: playing\n");
  EXPECT_EQ(
      test_support::read_text(dir / "console.txt"),
      "bot: playing\nEvent: START_GAME, Data: {\"lobbyId\":\"L1\"}\nFailed: http://x/ Couldn't connect to server\n");

  testing::internal::CaptureStdout();
  {
    // Opens the same path as the first router; the file must then hold only the L2 line.
    varnelo_app::ConsoleRouter router(dir / "console.txt", true);
    engine::Console::log(R"(Event: START_GAME, Data: {"lobbyId":"L2"})");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Event: START_GAME, Data: {\"lobbyId\":\"L2\"}\n");
  EXPECT_EQ(test_support::read_text(dir / "console.txt"), "Event: START_GAME, Data: {\"lobbyId\":\"L2\"}\n")
      << "each run starts the file anew";
}

TEST(GameTranscriptLines, RoundsAnswersVerdictsAndTheResult) {
  GameTranscript t;
  EXPECT_EQ(t.OnCardShown(3, 33, "This is the flag of Malta."),
            "game: round 3 question=33: This is the flag of Malta.");
  // The transcript remembers the question it last told. The id decides, not the round: the same
  // question under round 4, at the end of this test, is silent too.
  EXPECT_EQ(t.OnCardShown(3, 33, "This is the flag of Malta."), "") << "a card shown stays one line";
  EXPECT_EQ(t.OnCardShown(1, 0, ""), "") << "no card yet";
  // The time is in milliseconds and is told in seconds, so 1420.0 becomes 1.42 s; answer 1 is told
  // as TRUE.
  EXPECT_EQ(t.OnSent("VERIFY_ANSWER", R"({"qusId":33,"answer":1,"tool":"","time":1420.0})"),
            "game: answer TRUE question=33 after 1.42 s");
  // An answer of -1 means the time ran out. Whole seconds are told without decimals, so 10000
  // becomes 10 s.
  EXPECT_EQ(t.OnSent("VERIFY_ANSWER", R"({"qusId":34,"answer":-1,"time":10000})"),
            "game: answer none in time question=34 after 10 s");
  EXPECT_EQ(t.OnSent("TOOL", R"({"qusId":33,"tool":"FREEZE"})"), "game: tool FREEZE question=33");
  // The message also carries the next card, question 34, but the line names only question 33,
  // which was judged.
  EXPECT_EQ(t.OnReceived("VALIDATE_ANSWER", R"({"qusId":33,"isCorrect":1,"tools":{"life":2},"score":906,
                             "questionData":{"question1":{"question":"Next?","id":34},"currentRound":3}})"),
            "game: verdict question=33 correct lives=2 score=906");
  EXPECT_EQ(t.OnReceived("QUESTION", R"({"question1":{"question":"Next?","id":34}})"), "")
      << "a card is told when it shows, not when it arrives";
  // A fractional score gets two decimals, 1223.5 becoming 1223.50, while a whole one such as 906
  // above gets none.
  EXPECT_EQ(t.OnReceived("ELIMINATED", R"({"rank":3,"playerCount":4,"score":1223.5,"roundsCompleted":4,"prize":10})"),
            "game: eliminated rank=3 of 4 score=1223.50 rounds=4 prize=10");
  // The last card stays on screen under the result: still one line.
  EXPECT_EQ(t.OnCardShown(4, 33, "This is the flag of Malta."), "");
}

TEST(GameTranscriptLines, OddMessagesSayNothingOrFallBack) {
  GameTranscript t;
  EXPECT_EQ(t.OnReceived("VALIDATE_ANSWER", "not json"), "");
  EXPECT_EQ(t.OnReceived("GAME_END", "[1,2]"), "");
  EXPECT_EQ(t.OnSent("VERIFY_ANSWER", "{"), "");
  EXPECT_EQ(t.OnReceived("LOBBY_DATA", R"({"lobbyData":[]})"), "");
  // Fields of the wrong type count as zero: the text "7" gives question 0, true is not the number
  // 1 and so reads as wrong, and a number for tools gives no lives. The missing score is 0 as
  // well.
  EXPECT_EQ(t.OnReceived("VALIDATE_ANSWER", R"({"qusId":"7","isCorrect":true,"tools":5})"),
            "game: verdict question=0 wrong lives=0 score=0");
  EXPECT_EQ(t.OnSent("PLAYER_DETAILS", R"({"playerId":1})"), "");
}

}  // namespace
