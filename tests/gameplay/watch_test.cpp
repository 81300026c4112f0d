// Watching the rest of a game after elimination, on the manual clock: the reward screen's Watch
// control, cards shown at their time that take no gesture and send nothing, the round's answer,
// a new socket, and the reward screen back at the end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/json/my_serializer.hpp"
#include "engine/engine.hpp"
#include "engine/widgets/button.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "gameplay/card.hpp"
#include "gameplay/game_stage.hpp"
#include "gameplay/gameplay_back_handler.hpp"
#include "results/game_end_reward_screen.hpp"

namespace gameplay_test {
namespace {

using namespace Varnelo;
using Network::MySerializer;
using nlohmann::json;

// Put out after the first card: the reward screen is up, with Watch offered.
struct Eliminated : Playing {
  Eliminated() {
    Network::EliminatedEvent out;
    out.rank = 9;
    out.playerCount = 12;
    Raise(SocketEvents::ELIMINATED, MySerializer::Serialize(out));
    h.advance(1.5);
  }
  void TapWatch() {
    h.tap(endScreen()->_watchButton->node().world_position());
    Frames(3);
  }
  std::size_t Played() const { return SentOf("VERIFY_ANSWER").size() + SentOf("TOOL").size(); }
};

TEST(Watching, TheRewardScreenOffersWatchOnlyToAPlayerPutOutWhileTheGameGoesOn) {
  {
    Eliminated s;
    ASSERT_TRUE(s.endScreen()->IsShown());
    EXPECT_TRUE(s.endScreen()->_watchButton->node().active_in_hierarchy());
    EXPECT_TRUE(s.endScreen()->_backButton->node().active_in_hierarchy()) << "the reward screen stays the default";
    EXPECT_FALSE(s.handler()->IsWatching());
    EXPECT_TRUE(s.SentOf("WATCH_GAME").empty()) << "nothing changes for a player who does not watch";
  }
  {
    // Back tapped on the first frame the buttons show: the row is already laid out for three.
    Playing s;
    Network::EliminatedEvent out;
    out.rank = 9;
    s.Raise(SocketEvents::ELIMINATED, MySerializer::Serialize(out));
    for (int i = 0; i < 300 && !s.endScreen()->_navigation->active_in_hierarchy(); ++i) s.h.step();
    ASSERT_TRUE(s.endScreen()->_navigation->active_in_hierarchy());
    const auto& back = s.endScreen()->_backButton->node();
    const auto& watch = s.endScreen()->_watchButton->node();
    EXPECT_LT(back.world_position().x + back.size().x / 2, watch.world_position().x - watch.size().x / 2);
    s.h.tap(back.world_position());
    s.h.advance(2.0);  // through the fader
    EXPECT_EQ(s.h.engine().active_scene_name(), "Lobby");
  }
  {
    Playing s;
    Network::EliminatedEvent won;
    won.rank = 1;
    s.Raise(SocketEvents::GAME_END, MySerializer::Serialize(won));
    s.h.advance(1.5);
    ASSERT_TRUE(s.endScreen()->IsShown());
    EXPECT_FALSE(s.endScreen()->_watchButton->node().active_in_hierarchy()) << "a game over has nothing left to watch";
  }
}

TEST(Watching, AWatcherSeesEachCardAtItsTimeAndTheAnswerButNothingLeavesTheClient) {
  Eliminated s;
  s.TapWatch();
  ASSERT_TRUE(s.handler()->IsWatching());
  EXPECT_FALSE(s.endScreen()->IsShown());
  const auto asks = s.SentOf("WATCH_GAME");
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(json::parse(asks[0].data)["lobbyId"], s.handler()->LobbyId());
  const std::size_t before = s.Played();

  Network::Tools none{0, 0, 0, 0};
  auto q = GameStage::Question(57, s.ServerNowMs() + 1500, 3, none, "Rome is the capital of Italy.");
  q.playerCount = 7;
  s.RaiseQuestion(q);
  s.RunToServerMs(q.nextQuesTime - 20);
  EXPECT_NE(s.handler()->CurrentQuestionId(), 57) << "not before its time";
  s.RunToServerMs(q.nextQuesTime);
  s.Frames(12);
  ASSERT_EQ(s.handler()->CurrentQuestionId(), 57);
  ASSERT_NE(s.card(), nullptr);
  EXPECT_EQ(s.card()->questionText->text, "Rome is the capital of Italy.");
  EXPECT_EQ(s.ui()->txt_playerCount->text, "7");
  EXPECT_TRUE(s.ui()->_watchPanel->active_in_hierarchy());

  // Every way of answering or spending a tool: a drag each way, a double tap, the keys, the tool buttons.
  for (engine::Vec2 way : {engine::Vec2{420, 0}, engine::Vec2{-420, 0}, engine::Vec2{0, 560}, engine::Vec2{0, -560}}) {
    s.Drag(kOnCard, way, 6);
    s.Frames(20);
  }
  s.h.tap(kOnCard);
  s.Frames(8);
  s.h.tap(kOnCard);
  s.Frames(20);
  for (auto action : {SwipeActions::TRUE, SwipeActions::FALSE, SwipeActions::PASS, SwipeActions::FREEZE, SwipeActions::SHOW})
    EXPECT_FALSE(GameplayKeys::Perform(action));
  s.RunToServerMs(q.nextQuesTime + 12'000);
  EXPECT_EQ(s.Played(), before) << "a watcher's card sends no answer and no tool, not even a missed one";
  EXPECT_EQ(s.handler()->CurrentQuestionId(), 57);

  Network::RoundResultEvent result{"L1", 57, 1, 3, 5};
  s.Raise(SocketEvents::ROUND_RESULT, MySerializer::Serialize(result));
  s.Frames(2);
  EXPECT_EQ(s.handler()->WatchAnswer(), 1);
  EXPECT_TRUE(s.ui()->_txtWatchAnswer->node().active_in_hierarchy());
  EXPECT_NE(s.ui()->_txtWatchAnswer->text.find("TRUE"), std::string::npos) << s.ui()->_txtWatchAnswer->text;
  EXPECT_EQ(s.ui()->txt_playerCount->text, "5");

  // A result for another card gives the count but no answer to this one.
  result.qusId = 99;
  result.playerCount = 4;
  s.Raise(SocketEvents::ROUND_RESULT, MySerializer::Serialize(result));
  EXPECT_EQ(s.ui()->txt_playerCount->text, "4");
  EXPECT_FALSE(s.ui()->_txtWatchAnswer->node().active_in_hierarchy());
  EXPECT_EQ(s.Played(), before);
}

TEST(Watching, ANewSocketAsksToWatchAgainAndTheEndBringsTheRewardScreenBack) {
  Eliminated s;
  s.TapWatch();
  ASSERT_TRUE(s.handler()->IsWatching());
  s.Raise(SocketEvents::PLAYER_CONNECTED, R"({"data":{"playerId":1},"currentServertime":0})");
  EXPECT_EQ(s.SentOf("WATCH_GAME").size(), 2u) << "the watch goes on over the new socket";
  EXPECT_TRUE(s.handler()->IsWatching());

  // The next lobby's data while watching: its countdown runs on behind the watch.
  Network::LobbyDataEvent next;
  next.currentServertime = s.ServerNowMs();
  next.lobbyData.push_back({"L2", s.ServerNowMs() + 90'000, 3, 5, {}, 2});
  s.Raise(SocketEvents::LOBBY_DATA, MySerializer::Serialize(next));
  s.h.advance(1.2);

  // The player's own game is over: nothing of it is redone while watching.
  Network::EliminatedEvent again;
  again.rank = 2;
  s.Raise(SocketEvents::GAME_END, MySerializer::Serialize(again));
  s.Frames(3);
  EXPECT_FALSE(s.endScreen()->IsShown());

  json end = json::parse(MySerializer::Serialize([] {
    Network::EliminatedEvent e;
    e.rank = 9;
    e.playerCount = 12;
    e.roundsCompleted = 4;
    return e;
  }()));
  end["lobbyId"] = "L1";
  end["winnerName"] = "Bruno";
  s.Raise(SocketEvents::WATCH_END, end.dump());
  s.h.advance(1.5);
  EXPECT_FALSE(s.handler()->IsWatching());
  EXPECT_TRUE(s.handler()->WatchEnded());
  EXPECT_EQ(s.handler()->WatchWinner(), "Bruno");
  ASSERT_TRUE(s.endScreen()->IsShown());
  EXPECT_EQ(s.endScreen()->_txt_rank->text, "#9");
  EXPECT_EQ(s.endScreen()->_txt_roundsCompleted->text, "4");
  EXPECT_FALSE(s.endScreen()->_watchButton->node().active_in_hierarchy()) << "one watch a game";
  EXPECT_EQ(s.endScreen()->_txt_Countdown->text.substr(0, 3), "01:") << s.endScreen()->_txt_Countdown->text;
  EXPECT_FALSE(s.ui()->_watchPanel->active_in_hierarchy());
}

TEST(Watching, LeavingTheWatchGoesBackToTheLobby) {
  enum class Way { Button, Escape, Silence };
  for (Way way : {Way::Button, Way::Escape, Way::Silence}) {
    SCOPED_TRACE(static_cast<int>(way));
    Eliminated s;
    s.TapWatch();
    ASSERT_TRUE(s.handler()->IsWatching());
    if (way == Way::Escape) {
      s.h.key(engine::Key::Escape);
    } else if (way == Way::Button) {
      engine::Node* leave = s.ui()->_watchPanel->find_child("LeaveBTN");
      ASSERT_NE(leave, nullptr);
      s.h.tap(leave->world_position());
    } else {
      // A server gone quiet: past the answer time and 20 s more, the watch ends too.
      const std::int64_t from = s.ServerNowMs();
      s.RunToServerMs(from + 10'000 + 19'000);
      EXPECT_TRUE(s.handler()->IsWatching()) << "not before the limit";
      s.RunToServerMs(from + 10'000 + 21'000);
    }
    s.h.advance(2.0);  // through the fader
    EXPECT_EQ(s.h.engine().active_scene_name(), "Lobby");
  }
}

}  // namespace
}  // namespace gameplay_test
