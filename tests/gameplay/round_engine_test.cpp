// The round engine on the manual clock against a scripted server clock years away from the
// machine's: when cards show, when answers and tools leave, how replies count.
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "gameplay/br_score_handler.hpp"
#include "gameplay/card.hpp"
#include "localization/localization_system.hpp"
#include "results/game_end_reward_screen.hpp"
#include "gameplay/game_stage.hpp"
#include "gameplay/game_start_timer.hpp"
#include "core/json/my_serializer.hpp"
#include "session/universal_constants.hpp"
#include "session/user_prefs.hpp"

namespace gameplay_test {
namespace {

using namespace Varnelo;
using Network::MySerializer;
using Network::Tools;
using nlohmann::json;

const Tools kTools{2, 2, 2, 3};  // freeze, pass, show, life

json Data(const Sent& s) { return json::parse(s.data); }

TEST(RoundEngine, TheCardShowsAtItsDisplayTimeOnTheServerClockNotTheMachines) {
  GameStage s;
  // The scripted clock is years behind the machine's; only it decides.
  EXPECT_LT(s.ServerNowMs(), std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count() - 86'400'000);
  s.RaiseQuestion(GameStage::Question(41, T0 + 2000, 0, kTools, "Paris is the capital of France."));
  s.RunToServerMs(T0 + 1990);
  EXPECT_EQ(s.card(), nullptr);
  // The first frame at or after the display time shows it (the wait runs one frame later).
  s.RunToServerMs(T0 + 2000);
  s.Frames(12);
  ASSERT_NE(s.card(), nullptr);
  EXPECT_TRUE(s.card()->node().active_in_hierarchy());
  EXPECT_EQ(s.card()->questionText->text, "Paris is the capital of France.");
  EXPECT_EQ(s.handler()->CurrentQuestionId(), 41);
  EXPECT_EQ(BattleRoyalHandler::PassCount, 2);
  EXPECT_EQ(s.ui()->txt_Life->text, "3");
  // The countdown gave way to the round.
  EXPECT_TRUE(s.timer()->IsDone());
}

TEST(RoundEngine, DuplicatesAndReplacementsScheduleOneRoundForTheLatestQuestion) {
  GameStage s;
  auto q = GameStage::Question(41, T0 + 1000, 0, kTools);
  s.RaiseQuestion(q);
  // The same question inside a validation reply is dropped.
  auto reply = GameStage::Reply(40, 1, kTools, 100, 100);
  reply.questionData = q;
  s.Raise(SocketEvents::VALIDATE_ANSWER, MySerializer::Serialize(reply));
  s.RaiseQuestion(q, SocketEvents::NEW_QUESTION);
  s.Frames(3);
  // A later question replaces the one still waiting.
  s.RaiseQuestion(GameStage::Question(42, T0 + 1500, 0, kTools, "Later"));
  s.RunToServerMs(T0 + 1600);
  s.Frames(12);
  ASSERT_NE(s.card(), nullptr);
  EXPECT_EQ(s.handler()->CurrentQuestionId(), 42);
  EXPECT_EQ(s.handler()->count, 1) << "one card shown";
}

TEST(RoundEngine, AQuestionBeforeStartGameInitialisesTheGameAndAPastOneStartsAtOnce) {
  GameStage s;
  ASSERT_FALSE(s.handler()->IsGameInitialised());
  s.RunToServerMs(T0 + 3000);
  s.RaiseQuestion(GameStage::Question(41, T0 + 1000, 0, kTools));
  EXPECT_TRUE(s.handler()->IsGameInitialised());
  s.Frames(3);
  ASSERT_NE(s.card(), nullptr);
  EXPECT_EQ(s.handler()->CurrentQuestionId(), 41);
}

TEST(RoundEngine, AnAnswerLeavesOnceAfterTheCardHasFlownOut) {
  Playing s;
  s.Drag(kOnCard, {420, 0}, 6);
  EXPECT_TRUE(s.handler()->HasPendingAnswer());
  EXPECT_TRUE(s.SentOf("VERIFY_ANSWER").empty()) << "still flying";
  s.h.advance(0.4);
  auto answers = s.SentOf("VERIFY_ANSWER");
  ASSERT_EQ(answers.size(), 1u);
  const json a = Data(answers[0]);
  EXPECT_EQ(a["qusId"], 41);
  EXPECT_EQ(a["answer"], 1);
  EXPECT_EQ(a["getQuestion"], true);
  EXPECT_EQ(a["lobbyId"], "lobby-1");
  EXPECT_EQ(a["tool"], "");
  EXPECT_GT(a["time"].get<double>(), 0);
  EXPECT_EQ(s.handler()->CurrentRound(), 1);
  s.h.advance(1.0);
  EXPECT_EQ(s.SentOf("VERIFY_ANSWER").size(), 1u);
}

// The time-out holds the card still, greyed under its stamp with the swipe hints gone, then
// the card fades away and its -1 answer leaves; the next card comes at its own display time.
TEST(RoundEngine, ATimeOutShowsTimesUpThenTheCardLeavesAndTheNextComesOnTime) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    GameStage::Options o;
    if (reduced) o.stored = [] { Utils::UserPrefs::StoreReducedMotion(true); };
    GameStage s(o);  // 10 s to answer
    s.RaiseQuestion(GameStage::Question(41, T0 + 1000, 0, kTools, "Paris is the capital of France."));
    s.RunToServerMs(T0 + 1000);
    s.Frames(12);
    Card* card = s.card();
    ASSERT_NE(card, nullptr);
    const engine::Vec2 rest = card->node().local_position();
    // 10 s of answer time and 250 ms of grace: nothing before.
    s.RunToServerMs(T0 + 1000 + 10'200);
    EXPECT_FALSE(card->IsTimeUpShown());
    EXPECT_TRUE(s.ui()->AnswerHintsShown());
    s.RunToServerMs(T0 + 1000 + 10'300);
    EXPECT_TRUE(card->IsTimeUpShown());
    EXPECT_FALSE(s.ui()->AnswerHintsShown());
    EXPECT_FALSE(Part<SwipeEffect>(card).IsAlive());
    // Held: through most of the moment the card stays at its place, whole, and greys.
    float drift = 0, lowest = 1;
    for (int i = 0; i < 40; ++i) {
      s.h.step();
      const engine::Vec2 p = card->node().local_position();
      drift = std::max(drift, std::abs(p.y - rest.y));
      lowest = std::min(lowest, card->node().group_opacity());
    }
    EXPECT_LT(drift, 1.0f);
    EXPECT_EQ(lowest, 1.0f);
    EXPECT_LT(card->material().saturation, 0.05f);
    EXPECT_TRUE(s.SentOf("VERIFY_ANSWER").empty()) << "the answer leaves with the card";
    if (!reduced) EXPECT_NEAR(card->node().local_position().x, rest.x, 1.0f) << "the shake settles";
    // A drag on the stamped card does nothing.
    s.Drag(kOnCard, {420, 0}, 6);
    EXPECT_TRUE(s.SentOf("VERIFY_ANSWER").empty());
    // Then it goes, and the answer with it.
    s.RunToServerMs(T0 + 1000 + 10'250 + 1'400);
    auto answers = s.SentOf("VERIFY_ANSWER");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Data(answers[0])["answer"], -1);
    EXPECT_EQ(Data(answers[0])["qusId"], 41);
    EXPECT_LT(card->node().group_opacity(), 0.01f);
    // The next card, on time, answerable, with its hints.
    s.RaiseQuestion(GameStage::Question(42, T0 + 14'000, 1, kTools, "Next"));
    s.RunToServerMs(T0 + 13'990);
    EXPECT_EQ(s.handler()->CurrentQuestionId(), 41);
    s.RunToServerMs(T0 + 14'000);
    s.Frames(12);
    ASSERT_NE(s.card(), nullptr);
    EXPECT_EQ(s.handler()->CurrentQuestionId(), 42);
    EXPECT_FALSE(s.card()->IsTimeUpShown());
    EXPECT_TRUE(Part<SwipeEffect>(s.card()).IsAlive());
    EXPECT_TRUE(s.ui()->AnswerHintsShown());
    EXPECT_GT(s.card()->material().saturation, 0.99f);
  }
}

// A question due while the time's-up moment still plays cuts it short: the late card's answer
// still leaves, once, and the new card shows on time.
TEST(RoundEngine, ANextCardDueDuringTheTimesUpMomentEndsItAndKeepsTheAnswer) {
  Playing s;
  s.RaiseQuestion(GameStage::Question(42, T0 + 1000 + 10'600, 1, kTools, "Next"));
  s.RunToServerMs(T0 + 1000 + 10'300);
  ASSERT_TRUE(s.card()->IsTimeUpShown());
  s.RunToServerMs(T0 + 1000 + 10'600);
  s.Frames(12);
  EXPECT_EQ(s.handler()->CurrentQuestionId(), 42);
  ASSERT_NE(s.card(), nullptr);
  EXPECT_FALSE(s.card()->IsTimeUpShown());
  auto answers = s.SentOf("VERIFY_ANSWER");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(Data(answers[0])["qusId"], 41);
  EXPECT_EQ(Data(answers[0])["answer"], -1);
  s.h.advance(2.0);
  EXPECT_EQ(s.SentOf("VERIFY_ANSWER").size(), 1u) << "not sent again when the old exit would have ended";
}

TEST(RoundEngine, FreezeLeavesFrozenTimeOutAndJudgesTheAnswerOnTheDevice) {
  Playing s;  // 10 s to answer
  s.RunToServerMs(T0 + 5000);
  s.Drag(kOnCard, {0, -500}, 6);
  auto tools = s.SentOf("TOOL");
  ASSERT_EQ(tools.size(), 1u);
  EXPECT_EQ(Data(tools[0])["tool"], "FREEZE");
  EXPECT_EQ(Data(tools[0])["getQuestion"], 1);
  EXPECT_TRUE(s.handler()->IsFrozen());
  // The server's reply to FREEZE carries the right answer: TRUE.
  auto verdict = GameStage::Reply(41, 1, {1, 2, 2, 3}, 0, 0);
  s.Raise(SocketEvents::VERIFY_TOOL, MySerializer::Serialize(verdict));
  // Frozen 5 s, then 1 s more: without the freeze this would be past the time-out.
  s.RunToServerMs(T0 + 12'500);
  EXPECT_TRUE(s.SentOf("VERIFY_ANSWER").empty());
  const float taken = BRScoreHandler::TimeTaken();
  EXPECT_NEAR(taken, 12'500 - 1000 - 5000, 150);
  s.Drag(kOnCard, {420, 0}, 6);
  s.Frames(4);
  // Judged here: the answer's score (answer time less the time taken, halves to even) and the
  // new total show before the server says a word.
  EXPECT_EQ(s.ui()->_answerIndicatorAnimator->State(), "CorrectAnim");
  s.h.advance(0.5);
  auto answers = s.SentOf("VERIFY_ANSWER");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(Data(answers[0])["answer"], 1);
  EXPECT_EQ(Data(answers[0])["getQuestion"], false);
  const double sentTime = Data(answers[0])["time"].get<double>();
  EXPECT_EQ(s.ui()->txt_Score->text, BattleRoyal::BattleRoyalUI::FormatThousands(10'000 - std::nearbyint(sentTime)));
  // The server's own verdict of the same question is not shown twice.
  const std::string shown = s.ui()->txt_Score->text;
  s.Raise(SocketEvents::VALIDATE_ANSWER, MySerializer::Serialize(GameStage::Reply(41, 1, {1, 2, 2, 3}, 99'999, 1)));
  s.Frames(4);
  EXPECT_EQ(s.ui()->txt_Score->text, shown);
}

TEST(RoundEngine, AWrongAnswerWhileFrozenCostsALife) {
  Playing s;
  s.Drag(kOnCard, {0, -500}, 6);
  s.Raise(SocketEvents::VERIFY_TOOL, MySerializer::Serialize(GameStage::Reply(41, 1, {1, 2, 2, 3}, 0, 0)));
  s.Frames(3);
  s.Drag(kOnCard, {-420, 0}, 6);
  s.Frames(4);
  EXPECT_EQ(s.ui()->_answerIndicatorAnimator->State(), "IncorrectAnim");
  EXPECT_EQ(s.ui()->txt_Life->text, "2");
  EXPECT_EQ(BattleRoyalHandler::LifeCount, 2);
}

// A frozen card answered by swipe or by key: judged here against the FREEZE reply of its own
// question, and the answer still reaches the server, never the time-out's -1. On the next
// card an answer given before its FREEZE reply has come waits for the server's verdict.
TEST(RoundEngine, AFrozenCardAnsweredBySwipeOrKeyIsJudgedHereAndItsAnswerSent) {
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "keys" : "swipes");
    Playing s;
    auto play = [&](SwipeActions a) {
      if (byKey) {
        s.h.key(a == SwipeActions::FREEZE ? engine::Key::Down : a == SwipeActions::TRUE ? engine::Key::Right
                                                                                         : engine::Key::Left);
        s.h.step();
      } else {
        s.Drag(kOnCard, a == SwipeActions::FREEZE ? engine::Vec2{0, -500} : a == SwipeActions::TRUE ? engine::Vec2{420, 0}
                                                                                                   : engine::Vec2{-420, 0},
               6);
      }
    };
    play(SwipeActions::FREEZE);
    ASSERT_EQ(s.SentOf("TOOL").size(), 1u);
    s.Raise(SocketEvents::VERIFY_TOOL, MySerializer::Serialize(GameStage::Reply(41, 0, {1, 2, 2, 3}, 0, 0)));
    s.RunToServerMs(T0 + 12'000);  // past the answer time: only the freeze keeps the card open
    play(SwipeActions::FALSE);
    s.Frames(4);
    EXPECT_EQ(s.ui()->_answerIndicatorAnimator->State(), "CorrectAnim");
    s.RunToServerMs(T0 + 20'000);  // well past the frozen window
    auto answers = s.SentOf("VERIFY_ANSWER");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Data(answers[0])["qusId"], 41);
    EXPECT_EQ(Data(answers[0])["answer"], 0);
    EXPECT_EQ(Data(answers[0])["getQuestion"], false);
    EXPECT_NEAR(Data(answers[0])["time"].get<double>(), 12'000 - 1000 - 5000, 150);

    s.RaiseQuestion(GameStage::Question(42, s.ServerNowMs() + 100, 1, {1, 2, 2, 3}));
    s.h.advance(0.6);
    ASSERT_EQ(s.handler()->CurrentQuestionId(), 42);
    play(SwipeActions::FREEZE);
    play(SwipeActions::FALSE);
    s.Frames(4);
    EXPECT_NE(s.ui()->_answerIndicatorAnimator->State(), "IncorrectAnim") << "judged by the last card's reply";
    EXPECT_EQ(s.ui()->txt_Life->text, "3");
    s.h.advance(0.5);
    answers = s.SentOf("VERIFY_ANSWER");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(Data(answers[1])["qusId"], 42);
    EXPECT_EQ(Data(answers[1])["answer"], 0);
    s.Raise(SocketEvents::VALIDATE_ANSWER, MySerializer::Serialize(GameStage::Reply(42, 1, {0, 2, 2, 3}, 7000, 6000)));
    s.Frames(4);
    EXPECT_EQ(s.ui()->_answerIndicatorAnimator->State(), "CorrectAnim");
  }
}

TEST(RoundEngine, ShowRevealsThePercentagesAndItsReplyIsNotAnAnswer) {
  Playing s;
  s.h.tap(kOnCard);
  s.h.advance(0.2);
  s.h.tap(kOnCard);
  s.Frames(2);
  auto tools = s.SentOf("TOOL");
  ASSERT_EQ(tools.size(), 1u);
  EXPECT_EQ(Data(tools[0])["tool"], "SHOW");
  EXPECT_EQ(Data(tools[0])["getQuestion"], 0);
  EXPECT_TRUE(s.ui()->_isShowInUse);
  EXPECT_EQ(s.ui()->_showLeftText->text, "3%");
  EXPECT_EQ(s.ui()->_showRightText->text, "9%");
  EXPECT_TRUE(s.ui()->_showPercentAnimator->Open);
  s.h.advance(0.3);
  EXPECT_GT(s.ui()->_showPercentAnimator->Shown(), 0.9f);
  // The reply to SHOW counts tools, not a verdict: no life lost, no result shown.
  s.Raise(SocketEvents::VALIDATE_ANSWER, MySerializer::Serialize(GameStage::Reply(41, 0, {2, 2, 1, 3}, 0, 0)));
  s.Frames(4);
  EXPECT_EQ(s.ui()->txt_Life->text, "3");
  EXPECT_NE(s.ui()->_answerIndicatorAnimator->State(), "IncorrectAnim");
  EXPECT_EQ(s.ui()->txt_Show->text, "1");
  // The answer after SHOW never claims more than 5250 ms.
  s.RunToServerMs(T0 + 1000 + 9000);
  s.Drag(kOnCard, {420, 0}, 6);
  s.h.advance(0.4);
  auto answers = s.SentOf("VERIFY_ANSWER");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_LE(Data(answers[0])["time"].get<double>(), 5250);
}

TEST(RoundEngine, PassIsConfirmedAsPassedWithoutLosingALife) {
  Playing s;
  s.Drag(kOnCard, {0, 500}, 6);
  auto tools = s.SentOf("TOOL");
  ASSERT_EQ(tools.size(), 1u);
  EXPECT_EQ(Data(tools[0])["tool"], "PASS");
  EXPECT_FALSE(Part<SwipeEffect>(s.card()).IsAlive());
  s.Raise(SocketEvents::VERIFY_TOOL, MySerializer::Serialize(GameStage::Reply(41, 2, {2, 1, 2, 3}, 0, 0)));
  s.Frames(4);
  EXPECT_EQ(s.ui()->_answerIndicatorAnimator->State(), "PassAnim");
  EXPECT_EQ(s.ui()->txt_Pass->text, "1");
  EXPECT_EQ(s.ui()->txt_Life->text, "3");
  EXPECT_EQ(BRScoreHandler::CanBeEliminatedCount(), 0);
  EXPECT_TRUE(s.SentOf("VERIFY_ANSWER").empty()) << "a pass is no answer";
}

// The fast profile's next card comes while the last one is still playing its exit, and the pool
// hands the same card object back: the new card must start at rest, visible, and read its own
// gestures, whatever the old exit was.
TEST(RoundEngine, TheNextCardStartsAtRestWhileTheLastOnesExitIsStillPlaying) {
  struct Case {
    const char* name;
    engine::Vec2 gesture;
    double before;  // seconds from the gesture to the next card's display time
  };
  const Case cases[] = {{"pass, then its confirmation", {0, 500}, 0.25},
                        {"answer still flying", {420, 0}, 0.1},
                        {"time-out still dropping", {0, 0}, 0.1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Playing s;
    if (c.gesture.x == 0 && c.gesture.y == 0) {
      s.RunToServerMs(T0 + 1000 + 10'280);  // the time-out's frame
    } else {
      s.Drag(kOnCard, c.gesture, 6);
    }
    if (c.gesture.y > 0)
      s.Raise(SocketEvents::VERIFY_TOOL, MySerializer::Serialize(GameStage::Reply(41, 2, {2, 1, 2, 3}, 0, 0)));
    s.RaiseQuestion(GameStage::Question(42, s.ServerNowMs() + static_cast<std::int64_t>(c.before * 1000), 1, kTools));
    s.h.advance(c.before + 0.35);
    ASSERT_EQ(s.handler()->CurrentQuestionId(), 42);
    Card* card = s.card();
    const engine::Vec2 rest = card->node().local_position();
    s.h.advance(1.2);
    EXPECT_GT(card->node().effective_opacity(), 0.99f);
    EXPECT_NEAR(card->node().local_position().x, rest.x, 1);
    EXPECT_NEAR(card->node().local_position().y, rest.y, 1);
    EXPECT_TRUE(Part<SwipeEffect>(card).IsAlive());
    // A swipe up on the new card is a PASS, not a FREEZE.
    const auto toolsBefore = s.SentOf("TOOL").size();
    s.Drag(kOnCard, {0, 500}, 6);
    auto tools = s.SentOf("TOOL");
    ASSERT_EQ(tools.size(), toolsBefore + 1);
    EXPECT_EQ(Data(tools.back())["tool"], "PASS");
    EXPECT_EQ(Data(tools.back())["qusId"], 42);
    // The last card's answer left once, for its own question.
    const auto answers = s.SentOf("VERIFY_ANSWER");
    ASSERT_EQ(answers.size(), c.gesture.y > 0 ? 0u : 1u);
    for (const auto& a : answers) EXPECT_EQ(Data(a)["qusId"], 41);
  }
}

TEST(RoundEngine, TwoLossesWithoutLivesStopTheCardsAndTheServersWordEndsTheGame) {
  Playing s;
  const Tools last{0, 0, 0, 0};
  for (int round = 0; round < 2; ++round) {
    const int id = 41 + round;
    if (round > 0) {
      s.RaiseQuestion(GameStage::Question(id, s.ServerNowMs() + 200, round, last));
      s.RunToServerMs(s.ServerNowMs() + 250);
      s.Frames(12);
    }
    ASSERT_EQ(s.handler()->CurrentQuestionId(), id);
    s.Drag(kOnCard, {420, 0}, 6);
    s.h.advance(0.4);
    s.Raise(SocketEvents::VALIDATE_ANSWER, MySerializer::Serialize(GameStage::Reply(id, 0, last, 0, 0)));
    s.h.advance(1.2);
  }
  EXPECT_TRUE(BRScoreHandler::GetCanBeEliminated());
  s.RaiseQuestion(GameStage::Question(43, s.ServerNowMs() + 200, 2, last));
  s.h.advance(1.0);
  EXPECT_EQ(s.handler()->CurrentQuestionId(), 42) << "no card after the second loss without lives";

  Network::EliminatedEvent out;
  out.rank = 7;
  out.score = 1234;
  out.prize = 0;
  out.mostPlayedClub = "101";
  s.Raise(SocketEvents::ELIMINATED, MySerializer::Serialize(out));
  s.Frames(2);
  ASSERT_TRUE(s.endScreen()->IsShown());
  EXPECT_EQ(s.endScreen()->ClubId(), 101);
  EXPECT_EQ(s.endScreen()->_txt_Title->text, Localization::LocalizationSystem::GetLocalizedValue("rewardEliminated"));
  EXPECT_EQ(s.endScreen()->_txt_rank->text, "#7");
  EXPECT_EQ(s.SentOf("GET_ACTIVE_LOBBIES").size(), 1u);
  EXPECT_TRUE(s.ui()->_gameComplete);
}

// A game whose server went away: after the answer time and 20 s more without a word the
// player is back in the lobby; any word of the game keeps the player in it, and so does the end.
TEST(RoundEngine, AGameThatFallsSilentGoesBackToTheLobby) {
  {
    Playing s;  // the card shown at T0 + 1 s, 10 s to answer
    s.RunToServerMs(T0 + 1000 + 10'000 + 15'000);
    s.Raise(SocketEvents::VALIDATE_ANSWER, MySerializer::Serialize(GameStage::Reply(41, 1, kTools, 5, 5)));
    s.RunToServerMs(T0 + 1000 + 10'000 + 15'000 + 29'500);
    EXPECT_EQ(s.h.engine().active_scene_name(), "BattleRoyalGamePlay") << "the verdict was a word of the game";
    s.RunToServerMs(T0 + 1000 + 10'000 + 15'000 + 30'500);
    s.h.advance(2.0);  // through the fader
    EXPECT_EQ(s.h.engine().active_scene_name(), "Lobby");
  }
  {
    Playing s;
    Network::EliminatedEvent out;
    out.rank = 3;
    s.Raise(SocketEvents::GAME_END, MySerializer::Serialize(out));
    s.RunToServerMs(T0 + 1000 + 10'000 + 60'000);
    EXPECT_EQ(s.h.engine().active_scene_name(), "BattleRoyalGamePlay") << "the end screen waits for the player";
    EXPECT_TRUE(s.endScreen()->IsShown());
  }
}

TEST(RoundEngine, LaterRoundsTakeTheirLivesFromTheLastVerdict) {
  Playing s;
  s.Drag(kOnCard, {420, 0}, 6);
  s.h.advance(0.4);
  s.Raise(SocketEvents::VALIDATE_ANSWER, MySerializer::Serialize(GameStage::Reply(41, 0, {2, 2, 2, 2}, 0, 0)));
  s.h.advance(1.2);
  // The next question still carries the old count; the verdict's wins.
  s.RaiseQuestion(GameStage::Question(42, s.ServerNowMs() + 100, 1, kTools));
  s.h.advance(0.5);
  ASSERT_EQ(s.handler()->CurrentQuestionId(), 42);
  EXPECT_EQ(s.ui()->txt_Life->text, "2");
}

TEST(RoundEngine, MalformedMessagesAreDroppedAndThePlayGoesOn) {
  Playing s;
  // Not records at all: nothing happens, whatever the kind.
  for (const char* text : {"", "not json", "[1,2]", "{\"score\":"})
    for (auto kind : {SocketEvents::QUESTION, SocketEvents::VALIDATE_ANSWER, SocketEvents::VERIFY_TOOL,
                      SocketEvents::ELIMINATED, SocketEvents::GAME_END, SocketEvents::LOBBY_DATA})
      s.Raise(kind, text);
  // Records with members of the wrong kind.
  for (const char* text : {R"({"question1":"x","nextQuesTime":"soon"})", R"({"qusId":{"a":1},"tools":7})",
                           R"({"lobbyData":[{}],"currentServertime":-1})"})
    for (auto kind : {SocketEvents::QUESTION, SocketEvents::VALIDATE_ANSWER, SocketEvents::VERIFY_TOOL,
                      SocketEvents::LOBBY_DATA})
      s.Raise(kind, text);
  // Display times that no clock holds are refused, not overflowed.
  for (std::int64_t at : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}})
    s.RaiseQuestion(GameStage::Question(99, at, 1, kTools));
  s.h.advance(0.5);
  EXPECT_EQ(s.handler()->CurrentQuestionId(), 41);
  EXPECT_FALSE(s.endScreen()->IsShown());
  // The card still answers.
  s.Drag(kOnCard, {420, 0}, 6);
  s.h.advance(0.4);
  EXPECT_EQ(s.SentOf("VERIFY_ANSWER").size(), 1u);
}

TEST(RoundEngine, LobbyDataCorrectsTheServerClock) {
  GameStage s;
  Network::LobbyDataEvent data;
  data.currentServertime = T0 + 60'000;
  s.Raise(SocketEvents::LOBBY_DATA, MySerializer::Serialize(data));
  EXPECT_NEAR(static_cast<double>(s.ServerNowMs()), static_cast<double>(T0 + 60'000), 50);
}

}  // namespace
}  // namespace gameplay_test
