// The data of the rules' socket messages, built from a lobby set up by hand: no clock, no store.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "server/messages.hpp"

namespace varnelo::server {
namespace {

const std::string kMedia = "http://h:1/media/";

// The four tool counts all differ (life 2, pass 1, freeze 0, show 3), so a builder that mixed up
// two of them would change the expected text.
Player player(std::uint64_t id, const std::string& name, int topic = 7) {
  Player p;
  p.m.id = id;
  p.m.name = name;
  p.m.avatar = "avatars/" + name + ".webp";
  p.m.tier = "GOLD";
  p.m.flag_code = "DE";
  p.display_name = name;
  p.topic = topic;
  p.life = 2;
  p.pass = 1;
  p.freeze = 0;
  p.show = 3;
  return p;
}

// A running lobby in its second round: two players on topic 7, one on topic 8.
Lobby running_lobby() {
  Lobby l;
  l.id = "L1-1";
  l.start_ms = 1'000;
  l.first_question_ms = 4'000;
  l.question_count = 3;
  // Rounds count from zero: round 1 selects the second entry of a topic's questions, and the
  // client sees the same 1 as currentRound.
  l.round = 1;
  l.round_time = 9'000;
  l.initial_players = 3;
  // The first entry stays blank, so a builder that read the wrong round would give id 0 instead of
  // 42.
  l.questions[7] = {Question{}, Question{}};
  l.questions[7][1].id = 42;
  l.questions[7][1].text = "Is water wet?";
  l.add(player(1, "Ada"));
  l.add(player(2, "Bruno"));
  // Nothing is stored under topic 8, which makes this player the case without a question.
  l.add(player(3, "Chiara", 8));
  // With one of three out, question events must report playerCount 2, while the elimination and
  // the lobby listing still expect 3.
  l.players[1].alive = false;
  l.stats[7] = {1, 2};  // one bot going left, two right
  return l;
}

// Each case builds its own lobby when called, so a case that edits a player cannot affect the next
// one.
struct Case {
  const char* what;
  std::function<ojson()> build;
  const char* expected;  // the exact text: members keep the order the client was written against
};

// The comparison is on the dumped text, so a moved member fails, and so does a changed number type
// such as 750 in place of 750.0.
TEST(ServerMessagesTest, EachMessageHasTheMembersAndOrderTheClientReads) {
  const Case cases[] = {
      {"a question with the bots' split as rounded shares",
       [] {
         const Lobby l = running_lobby();
         return question_event(l, l.players[0], kMedia);
       },
       R"({"question1":{"question":"Is water wet?","id":42,"image":"http://h:1/media/questions/42.webp"},)"
       R"("playerCount":2,"tools":{"freeze":0,"pass":1,"show":3,"life":2},"nextQuesTime":9000,"count":3,)"
       R"("currentRound":1,"questionStats":{"leftCount":33,"rightCount":67}})"},
      {"a player whose topic has no question this round gets empty fields and no split",
       [] {
         const Lobby l = running_lobby();
         return question_event(l, l.players[2], kMedia);
       },
       R"({"question1":{"question":"","id":0,"image":""},"playerCount":2,)"
       R"("tools":{"freeze":0,"pass":1,"show":3,"life":2},"nextQuesTime":9000,"count":3,"currentRound":1,)"
       R"("questionStats":{"leftCount":0,"rightCount":0}})"},
      {"an elimination before the first question counts no time played",
       [] {
         Lobby l = running_lobby();
         Player& p = l.players[1];
         p.rank = 3;
         p.prize = 10.0;
         p.score = 750;
         // This lies before first_question_ms: 3000 - 4000 would be -1000, and the expected
         // duration is 0.
         p.out_at = 3'000;
         return eliminated_event(l, p, kMedia, 0);
       },
       R"({"playerId":2,"tools":{"freeze":0,"pass":1,"show":3,"life":2},"score":750.0,"rank":3,"prize":10.0,)"
       R"("roundsCompleted":0,"maxStreak":0,"duration":0,"avatarImage":"http://h:1/media/avatars/Bruno.webp",)"
       R"("flagCode":"DE","mostPlayedClubId":"7","playerCount":3})"},
      {"an answer's verdict names the question first",
       [] { return verdict_event(42, 1, 5, no_tools_json(), 900.0, 400.0); },
       R"({"qusId":42,"isCorrect":1,"playerId":"5","tools":{"freeze":0,"pass":0,"show":0,"life":0},)"
       R"("score":900.0,"scoreThisQuestion":400.0,"questionData":null})"},
      {"a tool's verdict names the player ahead of it",
       [] { return tool_verdict_event(42, 2, 5, no_tools_json(), 900.0); },
       R"({"qusId":42,"playerId":"5","isCorrect":2,"tools":{"freeze":0,"pass":0,"show":0,"life":0},)"
       R"("score":900.0,"scoreThisQuestion":0.0,"questionData":null})"},
      {"the start names the next question's time as text",
       [] {
         const Lobby l = running_lobby();
         // The times passed in leave in three forms: 4000 as the text "4000", 10000 as the decimal
         // 10000.0 and 1234 as a plain integer.
         return start_game_event(l, l.players[0], 4'000, 10'000, 3, 1'234);
       },
       R"({"tools":{"freeze":0,"pass":1,"show":3,"life":2},"lobbyId":"L1-1","nextQuesTime":"4000",)"
       R"("answerTime":10000.0,"playerCount":3,"currentServertime":1234})"},
      {"a listed lobby carries every prize by its label",
       [] { return lobby_datum(running_lobby(), {{"1st", 50.0}, {"2nd", 20.0}}); },
       R"({"lobbyId":"L1-1","gameStartTime":1000,"playerCount":3,"questionCount":3,)"
       R"("prize":{"1st":50.0,"2nd":20.0},"minimumPlayerCount":2})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.build().dump(), c.expected) << c.what;
}

TEST(ServerMessagesTest, RecentJoinsAreTheNewestFirstAndCapped) {
  Lobby l;
  // Five joins more than the cap push out ids 1 to 5, so the oldest one still shown is id 6.
  for (std::uint64_t i = 1; i <= kRecentShown + 5; ++i) l.add(player(i, "P" + std::to_string(i)));
  const ojson recent = recent_joined(l, kMedia);
  ASSERT_EQ(recent.size(), static_cast<std::size_t>(kRecentShown));
  EXPECT_EQ(recent.front()["playerId"], kRecentShown + 5);
  EXPECT_EQ(recent.back()["playerId"], 6);
  // The literal P25 ties the test to a cap of 20, since the newest id is the cap plus 5; changing
  // kRecentShown means changing this name too.
  EXPECT_EQ(recent.front()["avatarImage"], kMedia + "avatars/P25.webp");
}

TEST(ServerMessagesTest, HistoryFindsTheMemberBeyondTheTopTen) {
  GameRecord g;
  g.game_no = 9;
  g.lobby_id = "L1-1";
  g.end_ms = 5'000;
  // Twelve rows leave ranks 11 and 12 outside the ten that are listed, so member 12 can only
  // appear through selfData.
  for (int i = 1; i <= 12; ++i) {
    ResultRow r;
    r.member_id = static_cast<std::uint64_t>(i);
    r.rank = i;
    r.name = "P" + std::to_string(i);
    g.results.push_back(r);
  }
  const ojson mine = leaderboard_history({g}, 12, kMedia);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]["leaderboard"].size(), 10u);
  EXPECT_EQ(mine[0]["selfData"]["rank"], 12);
  // The player id is text here, while the rank above it is a number.
  EXPECT_EQ(mine[0]["selfData"]["playerId"], "12");
  // A member without a row in the game still gets the game listed, with null as selfData.
  EXPECT_TRUE(leaderboard_history({g}, 99, kMedia)[0]["selfData"].is_null());
  EXPECT_TRUE(leaderboard_history({}, 12, kMedia).empty());
}

}  // namespace
}  // namespace varnelo::server
