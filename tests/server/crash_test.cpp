// The real program killed outright: what it had confirmed (a lobby join, a finished game's
// results and prizes) is there when it starts again on the same data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "server/session_record.hpp"
#include "server/server_process.hpp"
#include "server/settings.hpp"
#include "server/store.hpp"
#include "server/test_client.hpp"

namespace varnelo::server {
namespace {

using nlohmann::json;
using testing::http_request;
using namespace std::chrono_literals;

// Plays one short game against the real server program, joins the following lobby, kills the
// process and checks a second process on the same data folder. The member is first created
// directly in the store, which yields the token and id used by both runs. The wallet balance and
// the next lobby's id are noted before the kill and compared afterwards over HTTP and WebSocket.
// The order matters: only what the first server has already confirmed is expected to survive.
std::string env(const std::string& event, const json& data) {
  return json{{"data", data}, {"metaData", nullptr}, {"eventName", event}, {"code", 200}}.dump();
}

TEST(CrashTest, KilledServerKeepsConfirmedJoinsAndResults) {
  // The random suffix keeps runs at the same time out of each other's folders.
  const auto dir = std::filesystem::temp_directory_path() / ("varnelo-crash-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  // One life and a bot that always errs: the first game ends after one round. The long gap
  // leaves the next lobby open while the server is killed and started again.
  std::ofstream(dir / "settings.json")
      << R"({"profile":"fast","bots":{"count":1,"accuracy":0.0},
             "timings":{"lives":1,"questionsPerGame":2,"lobbyCountdownMs":3000,"lobbyGapMs":20000}})";
  json rec;
  {
    // The inner scope closes the store before the server process opens the same folder.
    Store store;
    ASSERT_EQ(store.open((dir / "data").string()), "");
    SessionOptions opt;
    opt.name = "Kim";
    rec = make_session_record(store, Settings{}, opt);
  }
  const std::string token = rec["token"];
  const auto me = rec["member-id"].get<std::uint64_t>();
  // Port 0 lets the system choose a free port, so the second start may get a different one from
  // the first.
  const std::vector<std::string> args = {VARNELO_SERVER_EXE, "--port", "0", "--data", (dir / "data").string(),
                                         "--config", (dir / "settings.json").string()};

  testing::ServerProcess first;
  int port = first.start(args);
  ASSERT_GT(port, 0) << first.error();
  // Captures port by reference, so the same lambda reaches the second server once port is
  // reassigned.
  auto join = [&](const std::string& lobby) {
    return http_request(port, "POST", "/game-writer/api/lobby/join", token,
                        json{{"objectId", 101}, {"subCategoryId", 11}, {"memberId", me}, {"uName", "Kim"},
                             {"lobbyId", lobby}, {"lang", "en"}}.dump());
  };
  std::string next_lobby;
  double balance = 0;
  {
    testing::WsClient ws;
    ASSERT_TRUE(ws.connect(port, "/socket", token)) << ws.error();
    ws.send(env("PLAYER_DETAILS", {{"playerId", me}}));
    auto lobbies = ws.wait_for("LOBBY_DATA", 5s);
    ASSERT_TRUE(lobbies);
    const std::string lobby = (*lobbies)["data"]["lobbyData"][0]["lobbyId"];
    ASSERT_EQ(join(lobby).status, 200);
    // The wait has to cover the three-second lobby countdown set above.
    auto q = ws.wait_for("QUESTION", 15s);
    ASSERT_TRUE(q);
    ws.send(env("VERIFY_ANSWER", {{"qusId", (*q)["data"]["question1"]["id"]}, {"answer", 1}, {"tool", ""}, {"time", 5.0},
                                  {"lobbyId", lobby}, {"playerId", me}, {"getQuestion", true}, {"currentRound", 0}}));
    auto end = ws.wait_for("LEADERBOARD", 15s);  // after GAME_END or ELIMINATED
    ASSERT_TRUE(end) << "the first game did not end";
    EXPECT_GT((*end)["data"]["self"]["prize"].get<double>(), 0.0);
    auto wallet = http_request(port, "GET", "/affiliate-reader/v2/members/alltypebalance", token).json();
    balance = wallet["data"]["gameWallet"]["balance"];
    // The balance must be above zero, or a lost prize would go unnoticed after the restart.
    EXPECT_GT(balance, 0.0);

    ws.send(env("GET_ACTIVE_LOBBIES", {{"playerId", me}}));
    // A message may still name the finished lobby, so reading goes on until another id appears or
    // a wait times out. After a timeout next_lobby can be empty or still the old id, which is why
    // both are ruled out below.
    for (auto l = ws.wait_for("LOBBY_DATA", 5s); l; l = ws.wait_for("LOBBY_DATA", 1s)) {
      next_lobby = (*l)["data"]["lobbyData"][0]["lobbyId"];
      if (next_lobby != lobby) break;
    }
    ASSERT_FALSE(next_lobby.empty());
    ASSERT_NE(next_lobby, lobby);
    auto joined = join(next_lobby);
    ASSERT_EQ(joined.status, 200) << joined.body;
  }
  // Comes straight after the join's 200 reply, leaving the server no orderly shutdown in which to
  // save anything.
  first.kill_hard();

  testing::ServerProcess second;
  port = second.start(args);
  ASSERT_GT(port, 0) << second.error();
  auto status = http_request(port, "GET", "/game-writer/api/lobby/status?lobbyId=" + next_lobby, token).json();
  EXPECT_EQ(status["data"], "INLOBBY") << status.dump();
  // Being refused as a repeat shows that the membership itself was restored, not just the lobby.
  EXPECT_EQ(join(next_lobby).json()["message"], "User already joined this lobby.");
  testing::WsClient ws;
  ASSERT_TRUE(ws.connect(port, "/socket", token)) << ws.error();
  ws.send(env("PLAYER_DETAILS", {{"playerId", me}}));
  auto lobbies = ws.wait_for("LOBBY_DATA", 5s);
  ASSERT_TRUE(lobbies);
  EXPECT_EQ((*lobbies)["data"]["lobbyData"][0]["lobbyId"], next_lobby);
  // At least one, not exactly one, since bots may be in the lobby too.
  EXPECT_GE((*lobbies)["data"]["lobbyData"][0]["playerCount"].get<int>(), 1);
  auto wallet = http_request(port, "GET", "/affiliate-reader/v2/members/alltypebalance", token).json();
  EXPECT_DOUBLE_EQ(wallet["data"]["gameWallet"]["balance"].get<double>(), balance);
  // The player id goes out as a string here, unlike the number in the other messages, and comes
  // back as a string.
  ws.send(env("GET_LEADERBOARD_HISTORY", {{"playerId", std::to_string(me)}, {"userName", "Kim"}}));
  auto history = ws.wait_for("LEADERBOARD_HISTORY", 5s);
  ASSERT_TRUE(history);
  // Only the finished game counts; the lobby joined before the kill has not been played.
  ASSERT_EQ((*history)["data"]["history"].size(), 1u);
  EXPECT_EQ((*history)["data"]["history"][0]["selfData"]["playerId"], std::to_string(me));
  ws.close();
  EXPECT_EQ(second.stop(), 0);
  std::error_code ec;
  // The error_code overload does not throw on a file system error, so a failed clean-up cannot
  // fail the test.
  std::filesystem::remove_all(dir, ec);
}

// Stopped while players are connected, the program lets its sockets go before its network
// loops and exits with status 0 rather than crashing on its way out.
TEST(CrashTest, StoppedWithSocketsOpenTheServerExitsCleanly) {
  const auto dir = std::filesystem::temp_directory_path() / ("varnelo-stop-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  std::vector<json> records;
  {
    Store store;
    ASSERT_EQ(store.open((dir / "data").string()), "");
    for (const char* name : {"Ada", "Bo", "Cy"}) {
      SessionOptions opt;
      opt.name = name;
      records.push_back(make_session_record(store, Settings{}, opt));
    }
  }
  testing::ServerProcess server;
  const int port = server.start({VARNELO_SERVER_EXE, "--port", "0", "--data", (dir / "data").string(), "--profile",
                                 "fast", "--threads", "3"});
  ASSERT_GT(port, 0) << server.error();
  std::vector<std::unique_ptr<testing::WsClient>> sockets;
  for (const auto& rec : records) {
    auto ws = std::make_unique<testing::WsClient>();
    ASSERT_TRUE(ws->connect(port, "/socket", rec["token"].get<std::string>())) << ws->error();
    ws->send(env("PLAYER_DETAILS", {{"playerId", rec["member-id"]}}));
    ASSERT_TRUE(ws->wait_for("LOBBY_DATA", 5s));
    sockets.push_back(std::move(ws));
  }
  EXPECT_EQ(server.stop(), 0) << "a wait status of 0: exited, with status 0";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace varnelo::server
