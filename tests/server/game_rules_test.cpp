// The battle royale rules on a manual clock: windows, lives, tools, elimination, ranks, prizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "server/clock.hpp"
#include "server/content.hpp"
#include "server/game.hpp"
#include "server/store.hpp"

namespace varnelo::server {
namespace {

using nlohmann::json;

// One message handed to the game's send callback, already parsed. The member field holds the
// receiver's id, or Game::kEveryone for a broadcast, which is recorded once and not once per
// member.
struct Sent {
  std::uint64_t member;
  json msg;
};

class RulesTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("varnelo-rules-" + std::to_string(std::random_device{}()));
    ASSERT_EQ(store_.open(dir_.string()), "");
    ASSERT_EQ(content_.load(VARNELO_ISO_CODES_DIR_PATH, VARNELO_FLAGS_DIR_PATH), "");
    // The profile goes in first, so that it cannot overwrite the values set below it.
    apply_fast_profile(settings_);
    // No bots, so a and b are the whole game and the tests can expect exact ranks, prizes and
    // player counts.
    settings_.bots.count = 0;
    // With two lives and three questions, two wrong answers end a game before its questions run
    // out. play_b_out_a_wins() depends on this.
    settings_.timings.lives = 2;
    settings_.timings.questions_per_game = 3;
    game_ = std::make_unique<Game>(settings_, store_, content_, clock_,
                                   [this](std::uint64_t m, const std::string& t) { sent_.push_back({m, json::parse(t)}); }, 7);
    a_ = store_.create_member("A", "GOLD", false, false, false, "DE", 50, 3).id;
    b_ = store_.create_member("B", "FREE", false, false, false, "FR", 50, 3).id;
    game_->start();
  }
  void TearDown() override {
    // The game has to go before the members are destroyed: sent_ is declared after game_, so it
    // would otherwise die first while the game's callback still points at it.
    game_.reset();
    std::error_code ec;
    // The error_code form does not throw when the removal fails, so cleaning up cannot fail a
    // test.
    std::filesystem::remove_all(dir_, ec);
  }

  std::vector<json> take(std::uint64_t member, const std::string& event) {
    std::vector<json> out;
    for (auto it = sent_.begin(); it != sent_.end();) {
      if (it->member == member && it->msg["eventName"] == event) {
        out.push_back(it->msg);
        it = sent_.erase(it);
      } else ++it;
    }
    return out;
  }
  std::string current_lobby() {
    game_->on_socket_text(a_, R"({"eventName":"GET_ACTIVE_LOBBIES","data":{"playerId":)" + std::to_string(a_) + "}}");
    auto data = take(a_, "LOBBY_DATA");
    return data.back()["data"]["lobbyData"][0]["lobbyId"];
  }
  void join(std::uint64_t m, const std::string& lobby) {
    auto r = game_->join(m, json{{"objectId", 102}, {"subCategoryId", 11}, {"memberId", m}, {"uName", "x"},
                                 {"lobbyId", lobby}, {"lang", "en"}});
    ASSERT_EQ(r.status, 200) << r.message;
  }
  // Runs the clock to the first question and returns its event for member a.
  json start_game_and_first_question() {
    const std::string lobby = current_lobby();
    lobby_ = lobby;
    join(a_, lobby);
    join(b_, lobby);
    clock_.advance(settings_.timings.lobby_countdown_ms);
    game_->tick();
    EXPECT_EQ(take(a_, "START_GAME").size(), 1u);
    EXPECT_EQ(take(b_, "START_GAME").size(), 1u);
    return run_to_question();
  }
  json run_to_question() {
    // Ten-millisecond ticks, for as long as a game's start takes to its first question and a second more.
    for (std::int64_t waited = 0; waited <= settings_.timings.first_question_delay_ms + 1'000; waited += 10) {
      auto q = take(a_, "QUESTION");
      if (!q.empty()) {
        auto qb = take(b_, "QUESTION");
        EXPECT_EQ(qb.size(), 1u);
        if (!qb.empty()) b_question_ = qb.back()["data"];
        return q.back()["data"];
      }
      clock_.advance(10);
      game_->tick();
    }
    ADD_FAILURE() << "no question";
    return {};
  }
  void answer(std::uint64_t m, const json& q, int value) {
    json data{{"qusId", q["question1"]["id"]}, {"answer", value}, {"tool", ""}, {"time", 100.0}, {"lobbyId", lobby_},
              {"playerId", m}, {"getQuestion", true}, {"currentRound", q["currentRound"]}};
    game_->on_socket_text(m, json{{"data", data}, {"metaData", nullptr}, {"eventName", "VERIFY_ANSWER"}, {"code", 200}}.dump());
  }
  void tool(std::uint64_t m, const json& q, const std::string& name) {
    json data{{"qusId", q["question1"]["id"]}, {"tool", name}, {"time", 100.0}, {"lobbyId", lobby_}, {"playerId", m},
              {"getQuestion", 1}, {"currentRound", q["currentRound"]}};
    game_->on_socket_text(m, json{{"data", data}, {"eventName", "TOOL"}, {"code", 200}}.dump());
  }
  int right(const json& q) { return *game_->truth_of_question(q["question1"]["id"]) ? 1 : 0; }
  // b answers wrong twice and is out; a answers right and is the last one standing.
  void play_b_out_a_wins() {
    json q = start_game_and_first_question();
    for (int round = 0; round < 2; ++round) {
      clock_.set(q["nextQuesTime"].get<std::int64_t>() + 200);
      answer(a_, q, right(q));
      answer(b_, b_question_, 1 - right(b_question_));
      game_->tick();
      if (round == 0) q = run_to_question();
    }
  }

  std::filesystem::path dir_;
  Store store_;
  Content content_;
  Settings settings_;
  // Stands still unless a test calls advance() or set().
  ManualClock clock_;
  std::unique_ptr<Game> game_;
  std::vector<Sent> sent_;
  std::uint64_t a_ = 0, b_ = 0;
  // Stays empty until start_game_and_first_question() fills it. Tests that do not start a game
  // keep the lobby id in a local variable.
  std::string lobby_;
  json b_question_;
};

TEST_F(RulesTest, EveryPlayerGetsTheQuestionForTheSameServerTime) {
  json qa = start_game_and_first_question();
  // Both players get one moment on the server clock at which to show the question, so neither sees
  // it earlier because its message came first.
  EXPECT_EQ(qa["nextQuesTime"], b_question_["nextQuesTime"]);
  // Rounds count from 0, so the second question carries 1.
  EXPECT_EQ(qa["currentRound"], 0);
  EXPECT_EQ(qa["tools"]["life"], 2);
  EXPECT_EQ(qa["tools"]["pass"], 3);
  EXPECT_FALSE(qa["question1"]["question"].get<std::string>().empty());
}

TEST_F(RulesTest, AnswerWindowEdgesOnTheServerClock) {
  json q = start_game_and_first_question();
  const std::int64_t shown = q["nextQuesTime"];
  // The window stays open for the answer time plus the grace time after the question shows, and
  // this last millisecond belongs to it.
  const std::int64_t last = shown + settings_.timings.answer_ms + settings_.timings.grace_ms;
  // Before the question is shown nothing counts.
  clock_.set(shown - 1);
  // The value is right, so the refusal can come from the time alone. It must not use up a's answer
  // either: the same answer is sent again below and has to count.
  answer(a_, q, right(q));
  auto early = take(a_, "ANSWER");
  ASSERT_EQ(early.size(), 1u);
  EXPECT_EQ(early[0]["data"]["isCorrect"], 0);
  EXPECT_EQ(early[0]["data"]["tools"]["life"], 2);  // not counted, not yet a loss
  // The last millisecond of the window still counts, and scores nothing for speed.
  clock_.set(last);
  answer(a_, q, right(q));
  auto edge = take(a_, "ANSWER");
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_EQ(edge[0]["data"]["isCorrect"], 1);
  // The score is the answer time less the time taken. Here that would be minus grace_ms, so the
  // result shows that it stops at zero.
  EXPECT_EQ(edge[0]["data"]["scoreThisQuestion"], 0.0);
  // One past it does not, and b, silent, loses a life when the round closes.
  clock_.set(last + 1);
  // b sends the right value too, one millisecond late. The reply says 0, and the life is lost when
  // the tick closes the round, leaving 1 of 2.
  answer(b_, b_question_, right(b_question_));
  auto late = take(b_, "ANSWER");
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0]["data"]["isCorrect"], 0);
  game_->tick();
  json next = run_to_question();
  EXPECT_EQ(next["currentRound"], 1);
  // a still has both lives, so the answer sent too early cost nothing in the end.
  EXPECT_EQ(next["tools"]["life"], 2);
  EXPECT_EQ(b_question_["tools"]["life"], 1);
}

TEST_F(RulesTest, ScoreFallsWithTimeAndWrongAnswersCostALife) {
  json q = start_game_and_first_question();
  const std::int64_t shown = q["nextQuesTime"];
  clock_.set(shown + 400);
  answer(a_, q, right(q));
  answer(b_, b_question_, 1 - right(b_question_));
  auto ra = take(a_, "ANSWER");
  auto rb = take(b_, "ANSWER");
  ASSERT_EQ(ra.size(), 1u);
  ASSERT_EQ(rb.size(), 1u);
  // Points fall by one per millisecond: 400 ms after the question shows, answer_ms - 400 are left.
  // As this is the first question, the total is the same number.
  EXPECT_EQ(ra[0]["data"]["scoreThisQuestion"], static_cast<double>(settings_.timings.answer_ms - 400));
  EXPECT_EQ(ra[0]["data"]["score"], static_cast<double>(settings_.timings.answer_ms - 400));
  EXPECT_EQ(rb[0]["data"]["isCorrect"], 0);
  EXPECT_EQ(rb[0]["data"]["tools"]["life"], 1);
  // A second answer to the same question is not counted again.
  answer(a_, q, right(q));
  // The repeat gets a reply, but with isCorrect 0 although the value is right. Otherwise a client
  // could collect points twice for one question.
  EXPECT_EQ(take(a_, "ANSWER")[0]["data"]["isCorrect"], 0);
}

TEST_F(RulesTest, ToolsAnswerAsTheClientExpectsAndSpendSlots) {
  json q = start_game_and_first_question();
  clock_.set(q["nextQuesTime"].get<std::int64_t>() + 100);
  tool(a_, q, "FREEZE");
  auto freeze = take(a_, "VERIFY_TOOL");
  ASSERT_EQ(freeze.size(), 1u);
  // For FREEZE the field isCorrect does not judge anything. It carries the truth of the statement,
  // so that the device can judge the card by itself.
  EXPECT_EQ(freeze[0]["data"]["isCorrect"], right(q));  // the frozen card is judged on the device
  EXPECT_EQ(freeze[0]["data"]["tools"]["freeze"], 2);
  // Frozen, a's window is 5 s longer than b's.
  clock_.set(q["nextQuesTime"].get<std::int64_t>() + settings_.timings.answer_ms + settings_.timings.grace_ms + 4000);
  answer(a_, q, right(q));
  EXPECT_EQ(take(a_, "ANSWER")[0]["data"]["isCorrect"], 1);
  tool(b_, b_question_, "PASS");  // b's window is over: the tool is refused
  // A refused tool is still answered with VERIFY_TOOL. The count staying at 3 is what tells the
  // client that nothing was spent.
  EXPECT_EQ(take(b_, "VERIFY_TOOL")[0]["data"]["tools"]["pass"], 3);
  // The spent slot cools down in the store.
  const auto slots = store_.slots(a_);
  // Exactly one entry in this row is above zero, so using the tool took one slot and left the
  // others ready.
  EXPECT_EQ(std::count_if(slots[1].begin(), slots[1].end(), [](auto t) { return t > 0; }), 1);

  // Closes the round. b never answered and drops to one life, which is enough to be in the next
  // round and use SHOW there.
  game_->tick();
  json q2 = run_to_question();
  clock_.set(q2["nextQuesTime"].get<std::int64_t>() + 50);
  tool(a_, q2, "PASS");
  auto pass = take(a_, "VERIFY_TOOL");
  ASSERT_EQ(pass.size(), 1u);
  // A pass is reported as 2, which is neither wrong (0) nor right (1).
  EXPECT_EQ(pass[0]["data"]["isCorrect"], 2);
  EXPECT_EQ(pass[0]["data"]["tools"]["pass"], 2);
  tool(b_, b_question_, "SHOW");
  EXPECT_EQ(take(b_, "VERIFY_TOOL")[0]["data"]["tools"]["show"], 2);
}

TEST_F(RulesTest, MessagesNamingAnotherPlayerAreRefused) {
  json q = start_game_and_first_question();
  clock_.set(q["nextQuesTime"].get<std::int64_t>() + 10);
  // b sends an answer in a's name.
  json data{{"qusId", q["question1"]["id"]}, {"answer", 1}, {"lobbyId", lobby_}, {"playerId", a_}, {"currentRound", 0}};
  game_->on_socket_text(b_, json{{"data", data}, {"eventName", "VERIFY_ANSWER"}}.dump());
  auto err = take(b_, "ERROR");
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0]["code"], 403);
  EXPECT_TRUE(take(a_, "ANSWER").empty());
  // Malformed text and unknown events get an error, never a crash.
  for (const char* text : {"{", "[]", R"({"eventName":5})", R"({"eventName":"TOOL","data":"x"})",
                           R"({"eventName":"NOPE","data":{"playerId":0}})"})
    game_->on_socket_text(b_, text);
  // Five texts, five errors: every bad message gets exactly one reply. They range from broken JSON
  // through wrong types to an event that does not exist.
  EXPECT_EQ(take(b_, "ERROR").size(), 5u);
  // The REST join follows the same rule: the signed-in member and the memberId in the body have to
  // agree.
  EXPECT_EQ(game_->join(b_, json{{"objectId", 102}, {"memberId", a_}, {"lobbyId", lobby_}}).status, 403);
}

TEST_F(RulesTest, EliminationRanksPrizesAndGameEnd) {
  play_b_out_a_wins();
  auto out = take(b_, "ELIMINATED");
  ASSERT_EQ(out.size(), 1u);
  // Of two players the first one out takes the lower place, 2, and the one left standing takes 1.
  EXPECT_EQ(out[0]["data"]["rank"], 2);
  EXPECT_EQ(out[0]["data"]["prize"], 20.0);
  // b falls in the second round, whose index is 1, and 1 is the number reported.
  EXPECT_EQ(out[0]["data"]["roundsCompleted"], 1);
  auto end = take(a_, "GAME_END");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0]["data"]["rank"], 1);
  EXPECT_EQ(end[0]["data"]["prize"], 50.0);
  // a answered both questions right, so the longest streak is 2.
  EXPECT_EQ(end[0]["data"]["maxStreak"], 2);
  EXPECT_EQ(end[0]["data"]["playerCount"], 2);
  EXPECT_EQ(take(a_, "LEADERBOARD").size(), 1u);
  // Everyone connected hears that the boards changed.
  auto updated = take(Game::kEveryone, "LEADERBOARD_UPDATED");
  // One broadcast under kEveryone, not a copy for each member.
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(updated[0]["data"]["lobbyId"], lobby_);
  // Prizes are paid and the game is in the history.
  EXPECT_DOUBLE_EQ(store_.member(a_)->balance, 50.0);
  EXPECT_DOUBLE_EQ(store_.member(b_)->balance, 20.0);
  auto games = store_.recent_games(5);
  ASSERT_EQ(games.size(), 1u);
  // The first result is the winner, so readers of the history can take the order as the ranking.
  EXPECT_EQ(games[0].results[0].member_id, a_);
  // Here playerId is sent as a string, while current_lobby() sends a number. The game accepts
  // both.
  game_->on_socket_text(b_, R"({"eventName":"GET_LEADERBOARD_HISTORY","data":{"playerId":")" + std::to_string(b_) +
                                R"(","userName":"B"}})");
  auto hist = take(b_, "LEADERBOARD_HISTORY");
  ASSERT_EQ(hist.size(), 1u);
  EXPECT_EQ(hist[0]["data"]["history"][0]["selfData"]["rank"], 2);
}

TEST_F(RulesTest, LobbyWithTooFewPlayersMovesThemToTheNext) {
  const std::string lobby = current_lobby();
  join(a_, lobby);
  // The countdown runs out with a alone, which is too few to start a game.
  clock_.advance(settings_.timings.lobby_countdown_ms);
  game_->tick();
  EXPECT_TRUE(take(a_, "START_GAME").empty());
  auto ended = take(a_, "END_LOBBY");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0]["data"]["lobbyId"], lobby);
  // a did not ask for this data. The last message is the one to read, because earlier events may
  // have sent some as well.
  auto data = take(a_, "LOBBY_DATA");
  ASSERT_FALSE(data.empty());
  const auto& next = data.back()["data"]["lobbyData"][0];
  EXPECT_NE(next["lobbyId"], lobby);
  // a is already counted in the new lobby and need not join again, which the INLOBBY state below
  // confirms.
  EXPECT_EQ(next["playerCount"], 1);
  EXPECT_EQ(game_->player_state(a_, next["lobbyId"]).data, "INLOBBY");
}

TEST_F(RulesTest, OpenLobbiesAndTheirMembersOutliveARestart) {
  const std::string lobby = current_lobby();
  join(a_, lobby);
  join(b_, lobby);
  ASSERT_EQ(game_->exit(b_, json{{"memberId", b_}, {"lobbyId", lobby}}).status, 200);
  // This changes a's topic from 102 to 101, a change that must survive the restart too. The key is
  // spelled memeberId in rejoin requests, unlike memberId in the other calls.
  ASSERT_EQ(game_->rejoin(a_, json{{"memeberId", a_}, {"objectId", 101}, {"lobbyId", lobby}}).status, 200);
  std::map<int, std::string> before;
  ASSERT_TRUE(game_->gameplay_images(a_, lobby, before).ok());
  ASSERT_FALSE(before.empty());
  std::map<int, std::optional<bool>> truths;
  // The truths have to be read now, while the first game still exists. After the restart they are
  // compared with what the new game says.
  for (const auto& [id, key] : before) truths[id] = game_->truth_of_question(id);

  // A new game on the same store, as after a killed process.
  game_ = std::make_unique<Game>(settings_, store_, content_, clock_,
                                 [this](std::uint64_t m, const std::string& t) { sent_.push_back({m, json::parse(t)}); }, 99);
  game_->start();
  EXPECT_EQ(game_->player_state(a_, lobby).data, "INLOBBY");
  // b left before the restart, and leaving has to be remembered as much as joining.
  EXPECT_EQ(game_->player_state(b_, lobby).data, "NONE");
  EXPECT_EQ(current_lobby(), lobby);
  // The same questions, with the category a changed to, so pictures fetched before still match.
  std::map<int, std::string> after;
  ASSERT_TRUE(game_->gameplay_images(a_, lobby, after).ok());
  EXPECT_EQ(after, before);
  for (const auto& [id, truth] : truths) EXPECT_EQ(game_->truth_of_question(id), truth) << id;
  // A repeated join is refused with the usual message, so the restored membership is a full one
  // and not just a name in a list.
  EXPECT_EQ(game_->join(a_, json{{"objectId", 101}, {"memberId", a_}, {"lobbyId", lobby}}).message,
            "User already joined this lobby.");

  // It starts as it would have: a game with both once b is back.
  join(b_, lobby);
  clock_.advance(settings_.timings.lobby_countdown_ms);
  game_->tick();
  EXPECT_EQ(take(a_, "START_GAME").size(), 1u);
  // A started lobby is no longer kept as open.
  for (const auto& row : store_.open_lobbies()) EXPECT_NE(row.lobby_id, lobby);
}

TEST_F(RulesTest, AskedForQuestionsComeAsNewQuestions) {
  json q = start_game_and_first_question();
  clock_.set(q["nextQuesTime"].get<std::int64_t>() + 20);
  game_->on_socket_text(a_, json{{"eventName", "FIRST_QUESTION"},
                                 {"data", {{"playerId", std::to_string(a_)}, {"lobbyId", lobby_}}}}.dump());
  auto again = take(a_, "NEW_QUESTIONS");
  ASSERT_EQ(again.size(), 1u);
  // The same question for the same moment, so the client schedules it once.
  EXPECT_EQ(again[0]["data"]["question1"], q["question1"]);
  // An equal time matters as much as an equal question, since a later time would make the client
  // show the card twice.
  EXPECT_EQ(again[0]["data"]["nextQuesTime"], q["nextQuesTime"]);
  // Someone not in the game is told so instead.
  const auto c = store_.create_member("C", "FREE", false, false, false, "IT", 50, 3).id;
  game_->on_socket_text(c, json{{"eventName", "FIRST_QUESTION"}, {"data", {{"playerId", std::to_string(c)}}}}.dump());
  EXPECT_TRUE(take(c, "NEW_QUESTIONS").empty());
  // c is a valid member without a game, so the request is answered with an error and no question
  // data leaks out.
  EXPECT_EQ(take(c, "ERROR").size(), 1u);
}

TEST_F(RulesTest, JoinsInOneIntervalMakeOnePushWithTheLatest) {
  const std::string lobby = current_lobby();
  // a watches without joining, so a gets the pushes but is not among the players counted below.
  game_->on_socket_text(a_, json{{"eventName", "WATCH_LOBBY"}, {"data", {{"playerId", a_}, {"lobbyId", lobby}}}}.dump());
  // The first join happens at this same moment, so the interval is measured from here.
  const std::int64_t first = clock_.now_ms();
  std::vector<std::uint64_t> crowd;
  for (int i = 0; i < 25; ++i) {
    crowd.push_back(store_.create_member("P" + std::to_string(i), "FREE", false, false, false, "DE", 50, 3).id);
    join(crowd.back(), lobby);
    // 25 joins at 5 ms each take 125 ms. The push interval has to be longer than that for all of
    // them to fall into one push.
    clock_.advance(5);
    game_->tick();
  }
  clock_.set(first + settings_.timings.recent_joined_ms - 1);
  game_->tick();
  EXPECT_TRUE(take(a_, "RECENT_JOINED").empty());
  clock_.set(first + settings_.timings.recent_joined_ms);
  game_->tick();
  // One push to the watcher and to everyone waiting, the newest joins first.
  auto pushed = take(a_, "RECENT_JOINED");
  ASSERT_EQ(pushed.size(), 1u);
  const auto& recent = pushed[0]["data"]["player"]["recentJoined"];
  // The list stops at 20 of the 25. It runs from crowd[24] down to crowd[5], while playerCount
  // still says 25.
  ASSERT_EQ(recent.size(), 20u);
  for (std::size_t i = 0; i < recent.size(); ++i) EXPECT_EQ(recent[i]["playerId"], crowd[crowd.size() - 1 - i]) << i;
  EXPECT_EQ(pushed[0]["data"]["lobbyData"][0]["playerCount"], 25);
  for (auto m : crowd) EXPECT_EQ(take(m, "RECENT_JOINED").size(), 1u) << m;
  // No joins, no push; the next join starts a new interval.
  clock_.advance(5 * settings_.timings.recent_joined_ms);
  game_->tick();
  EXPECT_TRUE(take(a_, "RECENT_JOINED").empty());
  join(b_, lobby);
  clock_.advance(settings_.timings.recent_joined_ms);
  game_->tick();
  auto next = take(a_, "RECENT_JOINED");
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0]["data"]["player"]["recentJoined"][0]["playerId"], b_);
  // The 25 from before and b make 26. The watching a is still not counted.
  EXPECT_EQ(next[0]["data"]["lobbyData"][0]["playerCount"], 26);
}

TEST_F(RulesTest, JoinsJustBeforeTheStartStillGoOutAheadOfIt) {
  game_->on_socket_text(a_, R"({"eventName":"GET_ACTIVE_LOBBIES","data":{"playerId":)" + std::to_string(a_) + "}}");
  const json lobby = take(a_, "LOBBY_DATA").back()["data"]["lobbyData"][0];
  const std::int64_t start = lobby["gameStartTime"];
  // The push for these joins is due after the start.
  clock_.set(start - settings_.timings.recent_joined_ms / 4);
  join(a_, lobby["lobbyId"]);
  join(b_, lobby["lobbyId"]);
  clock_.set(start);
  game_->tick();
  std::vector<std::string> order;
  json pushed;
  // Reads sent_ directly because take() returns one event at a time and loses the order between
  // different events.
  for (const auto& m : sent_)
    if (m.member == a_) {
      order.push_back(m.msg["eventName"]);
      if (order.back() == "RECENT_JOINED") pushed = m.msg["data"];
    }
  const auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  // A missing event gives order.size() as its place. Checking for that first also ensures that
  // pushed has been filled.
  ASSERT_LT(at("RECENT_JOINED"), static_cast<std::ptrdiff_t>(order.size()));
  EXPECT_LT(at("RECENT_JOINED"), at("START_GAME"));
  ASSERT_EQ(pushed["player"]["recentJoined"].size(), 2u);
  EXPECT_EQ(pushed["player"]["recentJoined"][0]["playerId"], b_);
}

TEST_F(RulesTest, AJoinOnItsWayToTheDiskCountsAsMade) {
  const std::string lobby = current_lobby();
  std::vector<std::uint64_t> members;
  for (int i = 0; i < 16; ++i) members.push_back(store_.create_member("Q" + std::to_string(i), "FREE", false, false, false, "DE", 50, 3).id);
  // Each member joins twice at once: one join is taken, the other is told it is made already.
  std::vector<RestResult> results(members.size() * 2);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] {
      const auto m = members[i / 2];
      // Calls the game directly, because the join() helper asserts status 200 and half of these
      // calls are meant to be refused.
      results[i] = game_->join(m, json{{"objectId", 102}, {"memberId", m}, {"lobbyId", lobby}});
    });
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto& one = results[2 * i];
    const auto& other = results[2 * i + 1];
    EXPECT_EQ(one.ok() + other.ok(), 1) << one.message << " / " << other.message;
    EXPECT_EQ((one.ok() ? other : one).message, "User already joined this lobby.");
    // The refused call must not announce anything, so there is one LOBBY_JOINED per member and not
    // two.
    EXPECT_EQ(take(members[i], "LOBBY_JOINED").size(), 1u);
  }
  // Answered only once on disk: a store opened afresh has every one of them.
  Store fresh;
  ASSERT_EQ(fresh.open(dir_.string()), "");
  std::set<std::uint64_t> stored;
  for (const auto& row : fresh.open_lobbies())
    if (row.lobby_id == lobby)
      for (const auto& mem : row.members) stored.insert(mem.member_id);
  EXPECT_EQ(stored, std::set<std::uint64_t>(members.begin(), members.end()));
}

TEST(LobbyStore, AGroupCommitSkipsLobbiesNoLongerOpen) {
  const auto dir = std::filesystem::temp_directory_path() / ("varnelo-lobbies-" + std::to_string(std::random_device{}()));
  {
    Store store;
    ASSERT_EQ(store.open(dir.string()), "");
    store.save_lobby(OpenLobbyRow{"L1", 1, 1000, 2, 3, 7, 1, {}});
    store.save_lobby(OpenLobbyRow{"L2", 2, 2000, 2, 3, 8, 10, {}});
    store.add_lobby_member("L2", LobbyMemberRow{5, 101, "e", false, 1});
    // Member 5 goes with L2. The final map shows neither the lobby nor the member.
    store.close_lobby("L2");
    store.save_lobby(OpenLobbyRow{"L3", 3, 3000, 2, 3, 9, 20, {}});
    store.add_lobby_member("L3", LobbyMemberRow{1, 101, "a", false, 1});
    // Member 1 moves from L3 to L1; 2 asks for the closed L2; 3 joins L1.
    const auto saved = store.add_lobby_members({{"L1", LobbyMemberRow{1, 101, "a", false, 2}},
                                                {"L2", LobbyMemberRow{2, 101, "b", false, 2}},
                                                {"L1", LobbyMemberRow{3, 102, "c", false, 3}}});
    // One flag per requested row, in the order of the request. A refused row in the middle does
    // not undo the ones around it.
    EXPECT_EQ(saved, (std::vector<bool>{true, false, true}));
    std::map<std::string, std::vector<std::uint64_t>> members;
    for (const auto& row : store.open_lobbies())
      for (const auto& m : row.members) members[row.lobby_id].push_back(m.member_id);
    // L3 has no entry because its one member moved away, so a member sits in one lobby at a time.
    EXPECT_EQ(members, (std::map<std::string, std::vector<std::uint64_t>>{{"L1", {1, 3}}}));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST_F(RulesTest, PingGoesToEveryoneOnItsInterval) {
  game_->tick();
  EXPECT_TRUE(take(Game::kEveryone, "PING").empty());
  // Whoever sleeps until next_due_ms() must wake for the ping even when no game or lobby has
  // anything to do.
  EXPECT_LE(game_->next_due_ms(), clock_.now_ms() + settings_.ws_ping_ms);
  // One millisecond short of the interval there is nothing to send yet. The next step lands
  // exactly on it.
  clock_.advance(settings_.ws_ping_ms - 1);
  game_->tick();
  EXPECT_TRUE(take(Game::kEveryone, "PING").empty());
  clock_.advance(1);
  game_->tick();
  // A second tick at the same moment must not send a second ping.
  game_->tick();
  EXPECT_EQ(take(Game::kEveryone, "PING").size(), 1u);
  clock_.advance(settings_.ws_ping_ms);
  game_->tick();
  EXPECT_EQ(take(Game::kEveryone, "PING").size(), 1u);
}

}  // namespace
}  // namespace varnelo::server

namespace varnelo::server {
namespace {

TEST_F(RulesTest, RewardNamesTheMostPlayedClubOverFinishedGames) {
  // Two earlier games of a's in club 104; this one is played in 102.
  for (int i = 0; i < 2; ++i) {
    GameRecord old;
    old.lobby_id = "old-" + std::to_string(i);
    // The two records differ in id and times, so they count as two games.
    old.start_ms = 1'000 + i;
    old.end_ms = 2'000 + i;
    ResultRow row;
    row.member_id = a_;
    row.name = "A";
    row.rank = 1;
    // The club is taken from parent_tag. Two games in 104 outweigh the one in 102 that join() sets
    // up.
    row.parent_tag = 104;
    row.sub_category = 11;
    row.category = 1;
    old.results.push_back(row);
    store_.record_game(old);
  }
  play_b_out_a_wins();
  // b has no finished game yet: the club is the one just played.
  EXPECT_EQ(take(b_, "ELIMINATED").at(0)["data"]["mostPlayedClubId"], "102");
  EXPECT_EQ(take(a_, "GAME_END").at(0)["data"]["mostPlayedClubId"], "104");
}

}  // namespace
}  // namespace varnelo::server

namespace varnelo::server {
namespace {

// Three players, so that the game goes on after b is out: b watches the rest.
class WatchRulesTest : public RulesTest {
protected:
  void SetUp() override {
    RulesTest::SetUp();
    c_ = store_.create_member("C", "FREE", false, false, false, "IT", 50, 3).id;
  }
  void send_watch(std::uint64_t m) {
    game_->on_socket_text(m, json{{"eventName", "WATCH_GAME"}, {"data", {{"playerId", m}, {"lobbyId", lobby_}}}}.dump());
  }
  // The game with c in it too; b answers wrong in the first two rounds and is out, a and c play on.
  json b_out_after_two_rounds() {
    lobby_ = current_lobby();
    join(c_, lobby_);
    json q = start_game_and_first_question();
    for (int round = 0; round < 2; ++round) {
      const auto qc = take(c_, "QUESTION");
      EXPECT_EQ(qc.size(), 1u);
      clock_.set(q["nextQuesTime"].get<std::int64_t>() + 200);
      answer(a_, q, right(q));
      if (!qc.empty()) answer(c_, qc.back()["data"], right(qc.back()["data"]));
      answer(b_, b_question_, 1 - right(b_question_));
      if (round == 0) {
        // Still in the game: not yet a watcher.
        send_watch(b_);
        const auto refused = take(b_, "ERROR");
        EXPECT_EQ(refused.size(), 1u);
        if (!refused.empty()) EXPECT_EQ(refused.back()["code"], 409);
      }
      game_->tick();
      if (round == 0) q = run_to_question();
    }
    EXPECT_EQ(take(b_, "ELIMINATED").size(), 1u);
    return q;
  }
  std::uint64_t c_ = 0;
};

TEST_F(WatchRulesTest, AWatcherGetsTheCardsTheAnswersAndTheEndButNoAnswerOfItsCounts) {
  b_out_after_two_rounds();
  EXPECT_TRUE(take(b_, "QUESTION").empty()) << "no cards for one who does not watch";
  send_watch(b_);
  const auto state = take(b_, "WATCH_GAME");
  ASSERT_EQ(state.size(), 1u);
  EXPECT_EQ(state[0]["data"]["lobbyId"], lobby_);
  EXPECT_EQ(state[0]["data"]["playerCount"], 2);

  b_question_ = nullptr;
  const json q = run_to_question();  // the last round: a's card, and b's as a watcher
  const json wq = b_question_;
  ASSERT_TRUE(wq.is_object()) << "the watcher got the card";
  EXPECT_EQ(wq["nextQuesTime"], q["nextQuesTime"]);
  EXPECT_EQ(wq["currentRound"], 2);
  EXPECT_EQ(wq["playerCount"], 2);

  // The watcher answers (right, in the window): it is not counted, and the round closes
  // as soon as the two players still in have answered.
  clock_.set(q["nextQuesTime"].get<std::int64_t>() + 200);
  take(b_, "ANSWER");  // the verdicts of b's own rounds
  answer(b_, wq, right(wq));
  const auto verdict = take(b_, "ANSWER");
  ASSERT_EQ(verdict.size(), 1u);
  EXPECT_EQ(verdict[0]["data"]["isCorrect"], 0);
  answer(a_, q, right(q));
  const auto qc = take(c_, "QUESTION");
  ASSERT_EQ(qc.size(), 1u);
  answer(c_, qc[0]["data"], 1 - right(qc[0]["data"]));
  game_->tick();

  const auto result = take(b_, "ROUND_RESULT");
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0]["data"]["qusId"], wq["question1"]["id"]);
  EXPECT_EQ(result[0]["data"]["answer"], right(wq));
  EXPECT_EQ(result[0]["data"]["playerCount"], 2);
  const auto end = take(b_, "WATCH_END");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0]["data"]["rank"], 3);
  EXPECT_EQ(end[0]["data"]["score"], 0.0) << "the watcher's answer scored nothing";
  EXPECT_EQ(end[0]["data"]["winnerName"], "A");
  EXPECT_TRUE(take(a_, "ROUND_RESULT").empty()) << "players hear nothing new";
  EXPECT_TRUE(take(a_, "WATCH_END").empty());

  // Asked again once the game is over, the end comes at once.
  send_watch(b_);
  EXPECT_EQ(take(b_, "WATCH_END").size(), 1u);
}

TEST_F(WatchRulesTest, AWatcherWhoComesBackOnANewSocketKeepsWatching) {
  b_out_after_two_rounds();
  send_watch(b_);
  take(b_, "WATCH_GAME");
  b_question_ = nullptr;
  const json q = run_to_question();
  ASSERT_TRUE(b_question_.is_object()) << "the watcher got the card";
  // The new socket introduces itself and asks again: the open round's card comes at once, and
  // the game does not start over for the watcher.
  game_->on_socket_text(b_, json{{"eventName", "PLAYER_DETAILS"}, {"data", {{"playerId", b_}}}}.dump());
  EXPECT_TRUE(take(b_, "START_GAME").empty());
  send_watch(b_);
  const auto state = take(b_, "WATCH_GAME");
  ASSERT_EQ(state.size(), 1u);
  EXPECT_EQ(state[0]["data"]["roundOpen"], true);
  const auto again = take(b_, "QUESTION");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]["data"]["nextQuesTime"], q["nextQuesTime"]);
  clock_.set(q["nextQuesTime"].get<std::int64_t>() + 200);
  answer(a_, q, right(q));
  const auto qc = take(c_, "QUESTION");
  ASSERT_EQ(qc.size(), 1u);
  answer(c_, qc[0]["data"], right(qc[0]["data"]));
  game_->tick();
  EXPECT_EQ(take(b_, "ROUND_RESULT").size(), 1u) << "one registration, however often asked";
  EXPECT_EQ(take(b_, "WATCH_END").size(), 1u);
}

TEST_F(WatchRulesTest, WatchingAGameNotPlayedIsRefused) {
  lobby_ = current_lobby();
  send_watch(c_);  // a lobby still open
  EXPECT_EQ(take(c_, "ERROR").size(), 1u);
  lobby_ = "L-none";
  send_watch(c_);
  EXPECT_EQ(take(c_, "ERROR").size(), 1u);
  EXPECT_TRUE(take(c_, "WATCH_GAME").empty());
}

}  // namespace
}  // namespace varnelo::server
