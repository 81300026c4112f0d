// Whole client processes with the built-in player against the reference server (fast profile,
// server bots on): whole games, what the bot prints against what the server recorded, and
// faults in the middle of a game.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "server/server_process.hpp"
#include "server/test_client.hpp"
#include "support/tcp_relay.hpp"
#include "support/client_process.hpp"
#include "support/server_process.hpp"
#include "support/temp_folder.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test_support::ClientProcess;
using test_support::ServerProcess;

struct GameLine {
  std::string lobby;
  int rank = 0, players = 0, rounds = 0, lost = 0;
  double score = 0, prize = 0;
};

std::vector<GameLine> GameLines(const ClientProcess& client) {
  static const std::regex pattern(
      R"(^bot: game over lobby=(\S+) rank=(-?\d+) players=(\d+) score=([\d.]+) rounds=(\d+) prize=([\d.]+) lost=(\d+)$)");
  std::vector<GameLine> games;
  for (const auto& line : client.lines("bot: game over")) {
    std::smatch m;
    if (!std::regex_match(line, m, pattern)) {
      ADD_FAILURE() << "malformed line: " << line;
      continue;
    }
    games.push_back({m[1], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[5]), std::stoi(m[7]), std::stod(m[4]),
                     std::stod(m[6])});
  }
  // Each lost gesture is told on its own line, and the game's line counts them.
  int lost = 0;
  for (const auto& g : games) lost += g.lost;
  EXPECT_EQ(static_cast<std::size_t>(lost), client.lines("bot: lost gesture ").size()) << client.output();
  return games;
}

std::vector<std::string> Lines(const ClientProcess& client) {
  std::vector<std::string> lines;
  std::istringstream in(client.output());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The game's last word is its game-over line: a late verdict is not told after it.
void ExpectNoVerdictAfterGameOver(const ClientProcess& client) {
  bool over = false;
  for (const auto& line : Lines(client)) {
    if (line.rfind("bot: game over", 0) == 0) over = true;
    if (line.rfind("bot: round ", 0) == 0) over = false;
    if (over) {
      EXPECT_NE(line.rfind("bot: verdict", 0), 0u) << line;
    }
  }
}

std::string Env(const std::string& event, const json& data) {
  return json{{"data", data}, {"metaData", nullptr}, {"eventName", event}, {"code", 200}}.dump();
}

class BotEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ClientProcess::available()) GTEST_SKIP() << "no client or server program in this build";
    // Lobbies long enough to join through the lobby screens (the fast profile's run out first).
    server_ = std::make_unique<ServerProcess>(std::vector<std::string>{"--lobby-seconds", "12"});
  }

  // The server's own record of recent games, as the member's lobby leaderboards show them.
  json History(const std::string& record) {
    const json rec = json::parse(record);
    varnelo::server::testing::WsClient ws;
    if (!ws.connect(server_->port(), "/socket", rec["token"])) return json::array();
    ws.send(Env("PLAYER_DETAILS", {{"playerId", rec["member-id"]}}));
    ws.send(Env("GET_LEADERBOARD_HISTORY", {{"playerId", std::to_string(rec["member-id"].get<std::uint64_t>())}}));
    auto reply = ws.wait_for("LEADERBOARD_HISTORY", 5s);
    return reply ? (*reply)["data"]["history"] : json::array();
  }
  // This member's row of the game played in lobby, or null. A player out early leaves before
  // the game ends and is recorded, so the row is waited for.
  json OwnRow(const std::string& record, const std::string& lobby) {
    for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
      for (const auto& game : History(record))
        if (game["lobbyId"] == lobby) return game["selfData"];
      std::this_thread::sleep_for(500ms);
    }
    return nullptr;
  }
  static void ExpectAgrees(const GameLine& line, const json& row) {
    ASSERT_TRUE(row.is_object()) << "no row of lobby " << line.lobby << " on the server";
    EXPECT_EQ(line.rank, row["rank"].get<int>());
    EXPECT_DOUBLE_EQ(line.score, row["score"].get<double>());
    EXPECT_EQ(line.rounds, row["roundsCompleted"].get<int>());
    EXPECT_NEAR(line.prize, row["prize"].get<double>(), 0.005);
    EXPECT_GE(line.players, line.rank);
  }
  // Every card shown once, with its display time and the time of the frame that showed it.
  static void ExpectCardLines(const ClientProcess& client) {
    static const std::regex pattern(
        R"(^card: question=(\d+) display=([\d.]+) shown=([\d.]+) late_ms=(-?[\d.]+) machine=([\d.]+)$)");
    const auto cards = client.lines("card: ");
    EXPECT_FALSE(cards.empty());
    for (const auto& line : cards) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, pattern)) << line;
      EXPECT_NEAR(std::stod(m[3]) - std::stod(m[2]), std::stod(m[4]), 0.01);
      EXPECT_GE(std::stod(m[4]), 0) << "a card before its display time: " << line;
      // One machine: the device clock and the server's agree, and both are in milliseconds.
      EXPECT_NEAR(std::stod(m[5]), std::stod(m[3]), 1000) << line;
    }
    // The first card is due while the game scene opens: a socket made anew for the scene, or a
    // start countdown shorter than the fade into it, made it 600 ms late or more.
    ASSERT_FALSE(cards.empty());
    std::smatch first;
    ASSERT_TRUE(std::regex_match(cards.front(), first, pattern));
    EXPECT_LT(std::stod(first[4]), 300) << cards.front();
  }

  // The connection figures once, right after the game's line, with the socket open and the
  // round trip measured; the last card's lateness is the last card line's.
  static void ExpectLinkLine(const ClientProcess& client) {
    const std::string out = client.output();
    const auto over = out.find("bot: game over ");
    ASSERT_NE(over, std::string::npos) << out;
    // The bot's next line; with --verbose the socket's thread may log a message between the two.
    const auto next = out.find("\nbot: ", over);
    ASSERT_NE(next, std::string::npos) << out;
    const std::string line = out.substr(next + 1, out.find('\n', next + 1) - next - 1);
    static const std::regex pattern(
        R"(^bot: link fps=([\d.]+) frame_ms=([\d.]+) frame_max_ms=([\d.]+) rtt_ms=([\d.]+) rtt_spread_ms=([\d.]+) )"
        R"(offset_ms=(-?[\d.]+) offset_spread_ms=([\d.]+) correction_ms=([\d.]+) correction=on socket=open )"
        R"(reconnections=0 last_card_late_ms=(-?[\d.]+)$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, pattern)) << line;
    EXPECT_GT(std::stod(m[1]), 0);
    EXPECT_GT(std::stod(m[4]), 0) << "the round trip was measured";
    EXPECT_NEAR(std::stod(m[8]), std::stod(m[4]) / 2, 0.01) << line;
    const auto cards = client.lines("card: ");
    ASSERT_FALSE(cards.empty());
    const auto late = cards.back().find("late_ms=");
    ASSERT_NE(late, std::string::npos);
    EXPECT_NEAR(std::stod(cards.back().substr(late + 8)), std::stod(m[9]), 0.006) << cards.back() << " / " << line;
  }

  std::unique_ptr<ServerProcess> server_;
};

TEST_F(BotEndToEndTest, OneBotPlaysAWholeGameAndItsLineAgreesWithTheServer) {
  const std::string record = server_->session("Botty");
  // The card lines are the console's, not the transcript's.
  ClientProcess client(record, {"--bot", "true", "--seed", "7", "--verbose"});
  const auto status = client.wait(90s);
  ASSERT_TRUE(status.has_value()) << client.output();
  EXPECT_EQ(*status, 0) << client.output();
  const auto games = GameLines(client);
  ASSERT_EQ(games.size(), 1u) << client.output();
  ExpectAgrees(games[0], OwnRow(record, games[0].lobby));
  EXPECT_GE(games[0].rounds, 0);
  EXPECT_FALSE(client.lines("bot: round 1 answer TRUE").empty()) << client.output();
  EXPECT_TRUE(client.lines("bot: round 1 answer FALSE").empty());
  ExpectCardLines(client);
  ExpectLinkLine(client);
}

TEST_F(BotEndToEndTest, TwoBotsInOneGameBothFinishWithDistinctRanksInScoreOrder) {
  const std::string a = server_->session("BotA"), b = server_->session("BotB");
  ClientProcess first(a, {"--bot", "random", "--seed", "1"});
  ClientProcess second(b, {"--bot", "random", "--seed", "2"});
  ASSERT_EQ(first.wait(90s), 0) << first.output();
  ASSERT_EQ(second.wait(90s), 0) << second.output();
  const auto ga = GameLines(first), gb = GameLines(second);
  ASSERT_EQ(ga.size(), 1u);
  ASSERT_EQ(gb.size(), 1u);
  ASSERT_EQ(ga[0].lobby, gb[0].lobby) << "both in the one game";
  EXPECT_NE(ga[0].rank, gb[0].rank);
  if (ga[0].score != gb[0].score) {
    EXPECT_EQ(ga[0].rank < gb[0].rank, ga[0].score > gb[0].score);
  }
  // The game is in both members' lobby leaderboards, each row as its bot printed it.
  ExpectAgrees(ga[0], OwnRow(a, ga[0].lobby));
  ExpectAgrees(gb[0], OwnRow(b, gb[0].lobby));
}

TEST_F(BotEndToEndTest, TwoGamesInARowThenTheRunEnds) {
  const std::string record = server_->session("Twice");
  ClientProcess client(record, {"--bot", "false", "--games", "2"});
  ASSERT_EQ(client.wait(120s), 0) << client.output();
  const auto games = GameLines(client);
  ASSERT_EQ(games.size(), 2u) << client.output();
  EXPECT_NE(games[0].lobby, games[1].lobby);
  EXPECT_EQ(client.lines("bot: back to the lobby for game 2 of 2").size(), 1u);
  for (const auto& g : games) ExpectAgrees(g, OwnRow(record, g.lobby));
  ExpectNoVerdictAfterGameOver(client);
}

TEST_F(BotEndToEndTest, BotToolsAreSpentAndCoolOnTheServerAfterwards) {
  const std::string record = server_->session("Toolish");
  ClientProcess client(record, {"--bot", "true", "--bot-tools", "--seed", "4", "--verbose"});
  ASSERT_EQ(client.wait(90s), 0) << client.output();
  // The TOOL messages the client sent: at least one, and at most one a card.
  std::map<int, int> perCard;
  int sent = 0;
  for (const auto& line : client.lines("SocketWrapper.SendEvent")) {
    const json message = json::parse(line.substr(std::string("SocketWrapper.SendEvent").size()), nullptr, false);
    if (message.is_discarded() || message["eventName"] != "TOOL") continue;
    ++perCard[message["data"]["qusId"].get<int>()];
    ++sent;
  }
  EXPECT_GE(sent, 1) << client.output();
  for (const auto& [card, n] : perCard) EXPECT_EQ(n, 1) << "question " << card;
  // Each TOOL is the tool the bot played, and a frozen card is answered, not timed out, unless
  // the bot told of that answer's gesture as lost.
  std::string said;
  std::map<int, int> frozenAnswers;
  for (const auto& line : Lines(client)) {
    static const std::regex tool(R"(^bot: round \d+ tool (\w+) )");
    std::smatch m;
    if (std::regex_search(line, m, tool)) said = m[1];
    if (line.rfind("SocketWrapper.SendEvent", 0) != 0) continue;
    const json message = json::parse(line.substr(std::string("SocketWrapper.SendEvent").size()), nullptr, false);
    if (message.is_discarded()) continue;
    if (message["eventName"] == "TOOL") {
      EXPECT_EQ(message["data"]["tool"], said) << line;
      if (message["data"]["tool"] == "FREEZE") frozenAnswers[message["data"]["qusId"].get<int>()] = 0;
    }
    if (message["eventName"] == "VERIFY_ANSWER") {
      auto it = frozenAnswers.find(message["data"]["qusId"].get<int>());
      if (it != frozenAnswers.end()) it->second = message["data"]["answer"].get<int>() == -1 ? -1 : 1;
    }
  }
  std::set<int> lostAnswers;
  for (const auto& line : client.lines("bot: lost gesture answer")) {
    static const std::regex question(R"( question=(\d+) )");
    std::smatch m;
    if (std::regex_search(line, m, question)) lostAnswers.insert(std::stoi(m[1]));
  }
  for (const auto& [card, answered] : frozenAnswers) {
    if (lostAnswers.count(card) || answered == 0) continue;  // lost, or the game ended first
    EXPECT_EQ(answered, 1) << "frozen question " << card << " timed out\n" << client.output();
  }
  ExpectNoVerdictAfterGameOver(client);
  // What the lobby's tools display reads: the spent tools cooling, once the server has closed
  // the game (a player out early leaves before that).
  const json rec = json::parse(record);
  int cooling = 0;
  std::string body;
  for (auto until = std::chrono::steady_clock::now() + 30s; cooling == 0 && std::chrono::steady_clock::now() < until;) {
    auto info = varnelo::server::testing::http_request(server_->port(), "GET", "/game-reader/api/getGameTools",
                                                       rec["token"]);
    ASSERT_EQ(info.status, 200) << info.body;
    body = info.body;
    const json slots = info.json()["data"]["tools"];
    for (const auto& tool : slots)
      for (const auto& at : tool) cooling += at.get<std::int64_t>() >= 0 ? 1 : 0;
    if (cooling == 0) std::this_thread::sleep_for(500ms);
  }
  EXPECT_GE(cooling, 1) << body;
  EXPECT_LE(cooling, sent) << body;
}

TEST_F(BotEndToEndTest, TheTerminalShowsTheTranscriptAndVerboseShowsEveryLine) {
  const std::string record = server_->session("Quiet");
  auto has_json = [](const ClientProcess& client) {
    return client.output().find("\"eventName\"") != std::string::npos;
  };
  ClientProcess quiet(record, {"--bot", "idle", "--seconds", "6"});
  ASSERT_EQ(quiet.wait(30s), 0) << quiet.output();
  EXPECT_FALSE(quiet.lines("bot: ").empty()) << quiet.output();
  EXPECT_FALSE(has_json(quiet)) << quiet.output();
  EXPECT_TRUE(quiet.lines("card: ").empty());
  for (const auto& line : quiet.lines(""))
    EXPECT_TRUE(line.rfind("bot: ", 0) == 0 || line.rfind("varnelo: ", 0) == 0 || line.rfind("Stopping after", 0) == 0)
        << line;

  ClientProcess verbose(record, {"--bot", "idle", "--seconds", "6", "--verbose"});
  ASSERT_EQ(verbose.wait(30s), 0) << verbose.output();
  EXPECT_TRUE(has_json(verbose)) << verbose.output();
  EXPECT_FALSE(verbose.lines("bot: ").empty());
}

TEST_F(BotEndToEndTest, UnknownStrategyAndBotOptionsWithoutABotAreRefused) {
  const std::string record = server_->session("Options");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--bot", "clever"}, {"--games", "2"}, {"--bot", "true", "--games", "0"}, {"--bot", "true", "--seed", "-1"}, {"--watch", "--verbose"}}) {
    ClientProcess client(record, args);
    EXPECT_EQ(client.wait(10s), 2) << args[0] << " " << args[1] << ": " << client.output();
  }
}

TEST_F(BotEndToEndTest, AnEliminatedBotWatchesToTheEndAndPrintsItsFinalLine) {
  // Server bots that never miss, so the game goes on for rounds after the idle bot is out.
  test_support::TempFolder folder{"varnelo-watch"};
  const std::string config = (folder.path() / "settings.json").string();
  {
    std::ofstream out(config);
    out << R"({"profile": "fast", "bots": {"accuracy": 1.0}, "timings": {"questionsPerGame": 6,)"
        << R"( "lobbyCountdownMs": 12000, "lobbyGapMs": 12000}})";
  }
  const std::string data = (folder.path() / "data").string();
  varnelo::server::testing::ServerProcess server;
  const int port = server.start({VARNELO_SERVER_BIN, "--port", "0", "--data", data, "--config", config});
  ASSERT_GT(port, 0) << server.error();
  const std::string record = test_support::command_output(
      {VARNELO_SERVER_BIN, "session", "--name", "Watcher", "--port", std::to_string(port), "--data", data, "--config", config});
  ASSERT_FALSE(record.empty());

  ClientProcess client(record, {"--bot", "idle", "--watch"});
  const auto status = client.wait(90s);
  ASSERT_TRUE(status.has_value()) << client.output();
  EXPECT_EQ(*status, 0) << client.output();
  const auto games = GameLines(client);
  ASSERT_EQ(games.size(), 1u) << client.output();
  EXPECT_EQ(games[0].rank, games[0].players) << "never answering, it is out first";

  static const std::regex watched(R"(^bot: watched to the end lobby=(\S+) winner=(\S+) cards=(\d+)$)");
  const auto lines = Lines(client);
  std::size_t watching = lines.size(), end = lines.size(), over = lines.size();
  std::smatch m;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("bot: watching lobby=", 0) == 0) watching = std::min(watching, i);
    if (std::regex_match(lines[i], m, watched)) {
      end = i;
      EXPECT_EQ(m[1], games[0].lobby);
      EXPECT_NE(m[2], "none") << "a game watched to its end has a winner";
      EXPECT_GE(std::stoi(m[3]), 1) << lines[i];
    }
    if (lines[i].rfind("bot: game over", 0) == 0) over = i;
  }
  ASSERT_LT(watching, end) << client.output();
  ASSERT_EQ(end + 1, over) << "the game's line comes with the final figures, after the watch" << client.output();
  // Between tapping Watch and the end only watched cards are told: no answer, tool or lost gesture.
  int cards = 0;
  for (std::size_t i = watching + 1; i < end; ++i) {
    EXPECT_EQ(lines[i].rfind("bot: watch round ", 0), 0u) << lines[i];
    ++cards;
  }
  EXPECT_GE(cards, 1);
  ExpectAgrees(games[0], [&] {
    // This server is the test's own, not the fixture's.
    const json rec = json::parse(record);
    varnelo::server::testing::WsClient ws;
    if (!ws.connect(port, "/socket", rec["token"])) return json();
    ws.send(Env("PLAYER_DETAILS", {{"playerId", rec["member-id"]}}));
    ws.send(Env("GET_LEADERBOARD_HISTORY", {{"playerId", std::to_string(rec["member-id"].get<std::uint64_t>())}}));
    auto reply = ws.wait_for("LEADERBOARD_HISTORY", 5s);
    if (reply)
      for (const auto& game : (*reply)["data"]["history"])
        if (game["lobbyId"] == games[0].lobby) return game["selfData"];
    return json();
  }());
}

TEST_F(BotEndToEndTest, LinkCutForThreeSecondsMidGameThePlayerReconnectsAndPlaysOn) {
  // Rounds of 3 s and lives to spare, so that the cut costs a round or two and not the game.
  test_support::TempFolder folder{"varnelo-cut"};
  const std::string config = (folder.path() / "settings.json").string();
  {
    std::ofstream out(config);
    out << R"({"profile": "fast", "timings": {"answerMs": 3000, "lives": 9, "questionsPerGame": 6,)"
        << R"( "lobbyCountdownMs": 12000, "lobbyGapMs": 12000}})";
  }
  const std::string data = (folder.path() / "data").string();
  varnelo::server::testing::ServerProcess server;
  const int port = server.start({VARNELO_SERVER_BIN, "--port", "0", "--data", data, "--config", config});
  ASSERT_GT(port, 0) << server.error();
  std::string record = test_support::command_output({VARNELO_SERVER_BIN, "session", "--name", "Cut", "--port", std::to_string(port), "--data",
                            data, "--config", config});
  ASSERT_FALSE(record.empty());
  test_support::TcpRelay relay(port);
  const std::string from = ":" + std::to_string(port), to = ":" + std::to_string(relay.port());
  for (auto at = record.find(from); at != std::string::npos; at = record.find(from, at + to.size()))
    record.replace(at, from.size(), to);

  ClientProcess client(record, {"--bot", "true"});
  ASSERT_TRUE(client.wait_for("bot: round 2 answer", 60s)) << client.output();
  // Three seconds without a link: every connection through the relay cut as soon as it is made.
  for (auto until = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < until;) {
    relay.cut_all();
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(client.wait(90s), 0) << client.output();
  EXPECT_FALSE(client.lines("bot: connection lost").empty()) << client.output();
  EXPECT_FALSE(client.lines("bot: reconnected").empty()) << client.output();
  // Still the one game: joined once, cards after the cut, and its end reached.
  EXPECT_EQ(client.lines("bot: waiting in lobby").size(), 1u) << client.output();
  const auto games = GameLines(client);
  ASSERT_EQ(games.size(), 1u) << client.output();
  const auto out = client.output();
  EXPECT_NE(out.find("bot: round", out.find("bot: reconnected")), std::string::npos) << "played on after the cut";
  EXPECT_EQ(out.find("back to the lobby"), std::string::npos);
}

TEST_F(BotEndToEndTest, ServerKilledMidGameAndStartedAgainTheClientComesBackToTheLobby) {
  const std::string record = server_->session("Phoenix");
  ClientProcess client(record, {"--bot", "true"});
  ASSERT_TRUE(client.wait_for("bot: round 1 answer", 60s)) << client.output();
  server_->kill(SIGKILL);
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(server_->restart());
  EXPECT_TRUE(client.wait_for("bot: screen: Reconnecting", 30s)) << client.output();
  EXPECT_TRUE(client.wait_for("bot: reconnected", 30s)) << client.output();
  // The old game is gone with the old server: back in a working lobby, a new game played there.
  const auto status = client.wait(100s);
  ASSERT_TRUE(status.has_value()) << client.output();
  EXPECT_EQ(*status, 0) << client.output();
  const auto games = GameLines(client);
  ASSERT_EQ(games.size(), 1u) << client.output();
  EXPECT_EQ(client.lines("bot: waiting in lobby").size(), 2u) << client.output();
}

}  // namespace
