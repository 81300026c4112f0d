// The server over loopback: REST endpoints and their failures, the socket's authentication
// and event order, a whole game against bots on the fast profile, and a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "server/game.hpp"
#include "server/session_record.hpp"
#include "server/store.hpp"
#include "server/test_client.hpp"
#include "server/server.hpp"

namespace varnelo::server {
namespace {

using nlohmann::json;
using testing::http_request;
using testing::WsClient;
using namespace std::chrono_literals;

// The socket events in these tests go out through this helper; only the deliberate "garbage" text
// bypasses it. A braced list such as {{"playerId", 42}} becomes a JSON object, because each of its
// elements is a pair that starts with a string.
std::string env(const std::string& event, const json& data) {
  return json{{"data", data}, {"metaData", nullptr}, {"eventName", event}, {"code", 200}}.dump();
}

// GoogleTest builds a new fixture object for each test, so each one gets its own server, data
// folder, bots and port, and no credits, lobbies or results pass from one test to the next. Work
// that must outlive a server goes through dir_, which stays the same when a test starts a second
// server.
class ProtocolTest : public ::testing::Test {
protected:
  // The folder name must be set first, since start_server copies dir_ into the settings. A fatal
  // failure while starting makes GoogleTest skip the test body, so tests may use server_ and port_
  // without checking them.
  void SetUp() override {
    dir_ = (std::filesystem::temp_directory_path() / ("varnelo-proto-" + std::to_string(std::random_device{}()))).string();
    start_server();
  }
  void TearDown() override {
    // The server goes before its folder, so nothing still running uses files that are being
    // removed.
    server_.reset();
    // With an error code remove_all reports a failure instead of throwing, so a folder that can't
    // be removed doesn't fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Called by SetUp, and once more by the restart test. It never clears dir_, so a second call
  // finds the data of the first server.
  void start_server() {
    Settings s;
    // The profile is applied first so that the values set below win over its own.
    apply_fast_profile(s);
    // Port 0 lets the system pick a free port, which keeps parallel runs from colliding. The real
    // number is known only after start and is read back into port_.
    s.port = 0;
    s.data_dir = dir_;
    // The lobby test's upper bound of 1 + 3 active users rests on this count; change both
    // together.
    s.bots.count = 3;
    s.timings.questions_per_game = 4;
    s.timings.question_lead_ms = 0;  // questions arrive at their display time, so an answer at once counts
    // This is 1,048,576 bytes. The 413 case in BadRequestsGetTheRightStatus sends 2,097,152
    // characters, twice as much, and would lose its point if the limit were raised past that.
    s.body_limit = 1u << 20;
    // Short enough for a PING to turn up well within the two seconds the whole-game test waits for
    // one.
    s.ws_ping_ms = 200;
    server_ = std::make_unique<Server>(s, nullptr, 11);
    // start returns an error text that is empty on success, so a failure prints its reason. The
    // assertion leaves only this function: a test that calls start_server itself carries on after
    // a failure.
    ASSERT_EQ(server_->start(), "");
    port_ = server_->port();
  }
  // The member is made directly in the running server's store, not over HTTP, so the server must
  // be up. The tests take the token and the member-id from the record that comes back.
  json session(const std::string& name) {
    SessionOptions opt;
    opt.name = name;
    return make_session_record(server_->store(), server_->settings(), opt);
  }
  // A wrong status is a non-fatal failure and the body is parsed either way, so a caller that
  // expects 401 can still look at the refusal's JSON.
  json get(const std::string& target, const std::string& token, int expect = 200) {
    auto r = http_request(port_, "GET", target, token);
    EXPECT_EQ(r.status, expect) << target << " " << r.body;
    return r.json();
  }

  std::string dir_;
  std::unique_ptr<Server> server_;
  int port_ = 0;
};

TEST_F(ProtocolTest, RestEndpointsAnswerInTheEnvelope) {
  json rec = session("Rita");
  const std::string t = rec["token"];
  const std::string id = std::to_string(rec["member-id"].get<std::uint64_t>());
  // The record must name the port the server really got, not the 0 from the settings.
  EXPECT_EQ(rec["socketURL"], "ws://127.0.0.1:" + std::to_string(port_) + "/socket");

  json cats = get("/game-reader/api/parenttags/getpublishedparentTags?lang=en", t);
  ASSERT_TRUE(cats["success"]);
  EXPECT_FALSE(cats["data"]["categories"][0]["subCategories"][0]["parentTags"].empty());
  EXPECT_FALSE(get("/game-reader/api/images/countdown-image-by-tag?tagId=101&subCategoryId=11", t)["data"]["images"][0]
                   .get<std::string>().empty());
  EXPECT_EQ(get("/game-reader/api/fallback-images", t)["data"]["fallbackImages"]["101"].size(), 3u);
  json tools = get("/game-reader/api/getGameTools", t);
  // A slot of -1 is free; a cooling slot holds the time in milliseconds at which it becomes free.
  // A new member has three free slots for this tool.
  EXPECT_EQ(tools["data"]["tools"]["1"], json::array({-1, -1, -1}));
  // The starting balance, on which the sums in both refresh tests rest.
  EXPECT_EQ(tools["data"]["credits"], 50);
  json board = get("/game-reader/api/leaderboard?pid=-1&scid=-1&cid=-1&type=amount&page=1&month=-1&year=-1&lang=en&global=-1&allTime=-1", t);
  EXPECT_EQ(board["data"]["pageCap"], -1);
  EXPECT_EQ(get("/affiliate-reader/game-rule?lang=de_DE", t)["data"].size(), 2u);
  EXPECT_EQ(get("/affiliate-reader/v2/members/alltypebalance", t)["data"]["gameWallet"]["balance"], 0.0);
  EXPECT_GE(get("/affiliate-reader/translate/languages?device=ORBIT", t)["data"].size(), 4u);
  for (const char* lang : {"en", "de_DE", "fr_FR", "es_ES"})
    EXPECT_EQ(get(std::string("/affiliate-reader/translate/") + lang + "/applanguage?device=ORBIT", t)["data"]["joiningPopup"].is_string(), true);
  EXPECT_EQ(http_request(port_, "PATCH", "/affiliate-writer/user/updateUserName", t, R"({"userName":"Rita2"})").status, 200);
  // Read from the store, to show that the new name was kept and not merely answered with 200.
  EXPECT_EQ(server_->store().member(rec["member-id"])->name, "Rita2");
  // Each entry of data is itself JSON packed in a string, hence the escaped quotes. One entry
  // gives a monitoring count of 1.
  EXPECT_EQ(http_request(port_, "POST", "/game-writer/api/game/api-logs", t, R"({"data":["{\"type\":\"GENERAL\"}"]})").status, 200);
  EXPECT_EQ(server_->store().monitoring_count(), 1);
  // Media is served without a token. A WebP file is a RIFF container, so its first four bytes
  // identify it.
  auto pic = http_request(port_, "GET", "/media/flags/de.webp", "");
  EXPECT_EQ(pic.status, 200);
  EXPECT_EQ(pic.body.substr(0, 4), "RIFF");
  // Logout has to come last, because it ends the token that all the requests above depend on.
  EXPECT_EQ(http_request(port_, "PATCH", "/affiliate-writer/v3/user/" + id + "/logout", t, R"({"deviceToken":"","deviceType":"X","lastLogout":"GAME"})").status, 200);
  EXPECT_EQ(get("/game-reader/api/getGameTools", t, 401)["success"], false);
}

TEST_F(ProtocolTest, BadRequestsGetTheRightStatus) {
  const std::string t = session("Bob")["token"];
  struct Case { const char* method; std::string target; std::string token; std::string body; int status; };
  // The statuses also fix which check answers first: the join body without a memberId gets 403
  // although its objectId is text as well. The body [1,2] is valid JSON but not an object, and
  // gets 400 like the broken one.
  const Case cases[] = {
      {"GET", "/game-reader/api/getGameTools", "", "", 401},
      {"GET", "/game-reader/api/getGameTools", "not-a-token", "", 401},
      {"POST", "/game-writer/api/lobby/join", t, "{not json", 400},
      {"POST", "/game-writer/api/lobby/join", t, R"({"objectId":"x","lobbyId":5})", 403},
      {"POST", "/game-writer/api/lobby/join", t, "[1,2]", 400},
      {"PATCH", "/game-writer/api/lobby/exit", t, R"({"lobbyId":"nope","memberId":0})", 403},
      {"GET", "/game-writer/api/lobby/status?lobbyId=nope", t, "", 404},
      {"GET", "/game-reader/api/leaderboard?type=bogus", t, "", 400},
      {"GET", "/game-reader/api/leaderboard?type=score&page=x", t, "", 400},
      {"GET", "/game-reader/api/no-such-thing", t, "", 404},
      {"POST", "/game-writer/api/game/api-logs", t, std::string(2u << 20, 'x'), 413},
      {"POST", "/game-writer/api/gametools/refershGameTools", t, R"({"refreshTool":"one"})", 400},
      {"GET", "/media/../etc/passwd.webp", "", "", 404},
  };
  for (const auto& c : cases) {
    auto r = http_request(port_, c.method, c.target, c.token, c.body);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
    // Only a 413 may come without a body; if it has one, that body is checked like the others.
    if (r.status != 413 || !r.body.empty()) {
      auto j = r.json();
      // The default is true, so an answer that lacks the success field fails here too.
      EXPECT_EQ(j.value("success", true), false) << c.target;
      EXPECT_FALSE(j.value("message", "").empty()) << c.target;
    }
  }
}

TEST_F(ProtocolTest, SocketNeedsATokenAndActsOnlyForItsMember) {
  int refused = 0;
  WsClient anon;
  EXPECT_FALSE(anon.connect(port_, "/socket", "", &refused));
  EXPECT_EQ(refused, 401);
  json early = session("Nico");
  WsClient elsewhere;
  // The token is valid here, so the 404 comes from the path alone.
  EXPECT_FALSE(elsewhere.connect(port_, "/not-the-socket", early["token"], &refused));
  EXPECT_EQ(refused, 404);
  WsClient forged;
  EXPECT_FALSE(forged.connect(port_, "/socket", "0123456789abcdef"));
  json rec = session("Cleo");
  WsClient ws;
  ASSERT_TRUE(ws.connect(port_, "/socket", rec["token"]));
  // One introduction brings two events, PLAYER_CONNECTED and LOBBY_DATA.
  ws.send(env("PLAYER_DETAILS", {{"playerId", rec["member-id"]}}));
  ASSERT_TRUE(ws.wait_for("PLAYER_CONNECTED", 2s));
  auto lobby = ws.wait_for("LOBBY_DATA", 2s);
  ASSERT_TRUE(lobby);
  EXPECT_EQ((*lobby)["data"]["lobbyData"].size(), 2u);
  EXPECT_GT((*lobby)["data"]["currentServertime"].get<std::int64_t>(), 0);
  // The token settles whom the socket acts for, so another playerId is refused with 403. The
  // refusal doesn't close the socket: the next message still gets its answer.
  ws.send(env("PLAYER_DETAILS", {{"playerId", 42}}));
  auto err = ws.wait_for("ERROR", 2s);
  ASSERT_TRUE(err);
  EXPECT_EQ((*err)["code"], 403);
  ws.send("garbage");
  EXPECT_TRUE(ws.wait_for("ERROR", 2s));
  // A flood closes the connection.
  for (int i = 0; i < 200; ++i) ws.send(env("GET_ACTIVE_LOBBIES", {{"playerId", rec["member-id"]}}));
  // Reads up to 400 times for 10 ms each, about four seconds at most, and stops as soon as the
  // close is seen.
  for (int i = 0; i < 400 && !ws.closed(); ++i) ws.next(10ms);
  EXPECT_TRUE(ws.closed());
}

// The clock exchange echoes the client's time beside the server's; it names its member as every
// request does, and one without a time in whole numbers is refused.
TEST_F(ProtocolTest, ServerTimeEchoesTheClientTime) {
  json rec = session("Tove");
  WsClient ws;
  ASSERT_TRUE(ws.connect(port_, "/socket", rec["token"]));
  // Taken before sending, so the difference checked below also includes the way to the server. The
  // 2000 ms allowed match the longest wait for the reply.
  const auto before =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // No PLAYER_DETAILS was sent on this socket: the exchange works without an introduction. The
  // sample time doesn't fit in 32 bits, so a server that narrowed it would fail the echo check.
  ws.send(env("SERVER_TIME", {{"playerId", rec["member-id"]}, {"clientTime", 1234567890123}}));
  auto reply = ws.wait_for("SERVER_TIME", 2s);
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["data"]["clientTime"].get<std::int64_t>(), 1234567890123);
  EXPECT_NEAR(static_cast<double>((*reply)["data"]["currentServertime"].get<std::int64_t>() - before), 0, 2000);
  for (const json& bad : {json{{"playerId", rec["member-id"]}, {"clientTime", "soon"}},
                          json{{"playerId", rec["member-id"]}}, json{{"playerId", 42}, {"clientTime", 1}}}) {
    // Adds the body to any failure message, since the three cases share the same assertions.
    SCOPED_TRACE(bad.dump());
    ws.send(env("SERVER_TIME", bad));
    auto err = ws.wait_for("ERROR", 2s);
    ASSERT_TRUE(err);
    // Only a code other than 200 is required, as the cases may be refused for different reasons.
    EXPECT_NE((*err)["code"], 200);
  }
}

TEST_F(ProtocolTest, SocketMessagesArriveWholeUpToTheirLimit) {
  json rec = session("Lars");
  WsClient ws;
  ASSERT_TRUE(ws.connect(port_, "/socket", rec["token"]));
  // The server reads in small pieces; a message many pieces long is still one message.
  ws.send(env("GET_ACTIVE_LOBBIES", {{"playerId", rec["member-id"]}, {"padding", std::string(5000, 'x')}}));
  EXPECT_TRUE(ws.wait_for("LOBBY_DATA", 2s));
  EXPECT_FALSE(ws.closed());
  // The padding alone is as long as the limit, so with the envelope around it the message is over
  // the limit whatever the setting is. Here the socket is closed, where a malformed message gets
  // only an ERROR.
  ws.send(env("GET_ACTIVE_LOBBIES", {{"playerId", rec["member-id"]}, {"padding", std::string(server_->settings().ws_message_limit, 'x')}}));
  for (int i = 0; i < 200 && !ws.closed(); ++i) ws.next(10ms);
  EXPECT_TRUE(ws.closed());
}

TEST_F(ProtocolTest, WholeGameAgainstBotsThenRestart) {
  json rec = session("Dora");
  const std::string t = rec["token"];
  const auto me = rec["member-id"].get<std::uint64_t>();
  WsClient ws;
  ASSERT_TRUE(ws.connect(port_, "/socket", t));
  ws.send(env("PLAYER_DETAILS", {{"playerId", me}}));
  auto lobby = ws.wait_for("LOBBY_DATA", 2s);
  ASSERT_TRUE(lobby);
  // The first lobby listed is the current one, the only one that takes joins.
  const std::string lobby_id = (*lobby)["data"]["lobbyData"][0]["lobbyId"];
  ws.send(env("WATCH_LOBBY", {{"playerId", me}, {"lobbyId", lobby_id}}));
  auto join = http_request(port_, "POST", "/game-writer/api/lobby/join", t,
                           json{{"objectId", 101}, {"subCategoryId", 11}, {"memberId", me}, {"uName", "Dora"},
                                {"lobbyId", lobby_id}, {"lang", "en"}}.dump());
  ASSERT_EQ(join.status, 200) << join.body;
  auto joined = ws.wait_for("LOBBY_JOINED", 2s);
  ASSERT_TRUE(joined);
  EXPECT_EQ((*joined)["data"]["lobbyData"][0]["lobbyId"], lobby_id);
  // A second join is recognised by its message text, so rewording that text in the server breaks
  // this check.
  EXPECT_EQ(http_request(port_, "POST", "/game-writer/api/lobby/join", t,
                         json{{"objectId", 101}, {"memberId", me}, {"lobbyId", lobby_id}}.dump()).json()["message"],
            "User already joined this lobby.");
  auto images = get("/game-reader/api/gameplay-images?memberId=" + std::to_string(me) + "&lobbyId=" + lobby_id, t);
  EXPECT_FALSE(images["data"]["images"].empty());
  EXPECT_TRUE(ws.wait_for("RECENT_JOINED", 3s));  // bots join the lobby
  auto start = ws.wait_for("START_GAME", 5s);
  ASSERT_TRUE(start);
  EXPECT_EQ((*start)["data"]["lobbyId"], lobby_id);
  // The playerId goes as text here and in GET_LEADERBOARD_HISTORY, and as a number in the other
  // events.
  ws.send(env("FIRST_QUESTION", {{"playerId", std::to_string(me)}, {"lobbyId", lobby_id}, {"token", t}}));
  bool ended = false;
  int answered = 0;
  // The guard counts every message read by next, not only questions, so a server that keeps
  // sending without ending the game can't hold the test forever. Running out of turns leaves ended
  // false and fails below.
  for (int guard = 0; guard < 40 && !ended; ++guard) {
    auto msg = ws.next(5s);
    ASSERT_TRUE(msg) << "the game stalled";
    const std::string name = (*msg)["eventName"];
    if (name == "QUESTION") {
      const auto& q = (*msg)["data"];
      const int qid = q["question1"]["id"];
      // Answer right so that the game runs to its end or to the last one standing.
      const int value = *server_->game().truth_of_question(qid) ? 1 : 0;
      ws.send(env("VERIFY_ANSWER", {{"qusId", qid}, {"answer", value}, {"tool", ""}, {"time", 10.0},
                                    {"lobbyId", lobby_id}, {"playerId", me}, {"getQuestion", true},
                                    {"currentRound", q["currentRound"]}}));
      auto reply = ws.wait_for("ANSWER", 2s);
      ASSERT_TRUE(reply);
      // An ANSWER for another question is neither counted nor a failure; the later check on
      // answered makes sure that at least one matched.
      if ((*reply)["data"]["qusId"] == qid) {
        EXPECT_EQ((*reply)["data"]["isCorrect"], 1);
        ++answered;
      }
    } else if (name == "GAME_END" || name == "ELIMINATED") {
      // Being eliminated is a valid end as well, since the bots may outlast the player. Both
      // events carry a rank that starts at 1.
      ended = true;
      EXPECT_GE((*msg)["data"]["rank"].get<int>(), 1);
    }
  }
  ASSERT_TRUE(ended);
  EXPECT_GE(answered, 1);
  json board = get("/game-reader/api/leaderboard?pid=-1&scid=-1&cid=-1&type=score&page=1&month=-1&year=-1&lang=en&global=-1&allTime=1", t);
  // Dora alone would give one entry, so at least one other player of the game must be on the
  // board.
  EXPECT_GE(board["data"]["LeaderboardHistory"].size(), 2u);
  EXPECT_EQ(board["data"]["pageCap"], 1);
  EXPECT_FALSE(board["data"]["selfData"]["rank"].get<std::string>().empty());
  ws.send(env("GET_LEADERBOARD_HISTORY", {{"playerId", std::to_string(me)}, {"userName", "Dora"}}));
  auto hist = ws.wait_for("LEADERBOARD_HISTORY", 2s);
  ASSERT_TRUE(hist);
  // The data folder was new, so this game is the only one in her history.
  EXPECT_EQ((*hist)["data"]["history"].size(), 1u);
  // The finished game told every socket that the boards changed, and idle sockets get pings.
  auto updated = ws.wait_for("LEADERBOARD_UPDATED", 2s);
  ASSERT_TRUE(updated);
  EXPECT_EQ((*updated)["data"]["lobbyId"], lobby_id);
  auto ping = ws.wait_for("PING", 2s);
  ASSERT_TRUE(ping);
  EXPECT_TRUE((*ping)["data"].is_object());
  // Kept in a local variable because the store it comes from goes away with the server.
  const double balance = server_->store().member(me)->balance;
  ws.close();

  // A restart on the same data folder keeps the member, the token, the results and the prize.
  server_.reset();
  // The reset has to come first: start_server builds the new server before assigning it to
  // server_, so otherwise two servers would be open on one data folder. This call also updates
  // port_, which the requests below use.
  start_server();
  EXPECT_EQ(get("/game-reader/api/getGameTools", t)["success"], true);
  EXPECT_DOUBLE_EQ(server_->store().member(me)->balance, balance);
  // Up to five games are asked for and exactly one comes back, so the restart neither lost the
  // result nor stored it twice.
  EXPECT_EQ(server_->store().recent_games(5).size(), 1u);
}

TEST_F(ProtocolTest, LobbyEndpointsJoinChangeLeaveAndAccountEnd) {
  json rec = session("Lia");
  const std::string t = rec["token"];
  const auto me = rec["member-id"].get<std::uint64_t>();
  WsClient ws;
  ASSERT_TRUE(ws.connect(port_, "/socket", t));
  ws.send(env("GET_ACTIVE_LOBBIES", {{"playerId", me}}));
  auto lobbies = ws.wait_for("LOBBY_DATA", 2s);
  ASSERT_TRUE(lobbies);
  const std::string lobby = (*lobbies)["data"]["lobbyData"][0]["lobbyId"];
  const std::string next = (*lobbies)["data"]["lobbyData"][1]["lobbyId"];
  // Asks the server anew at each call; the test follows the member from NONE to INLOBBY and back
  // to NONE.
  auto status = [&] { return get("/game-writer/api/lobby/status?lobbyId=" + lobby, t)["data"]; };
  EXPECT_EQ(status(), "NONE");
  auto join = http_request(port_, "POST", "/game-writer/api/lobby/join", t,
                           json{{"objectId", 101}, {"subCategoryId", 11}, {"memberId", me}, {"lobbyId", lobby}}.dump());
  ASSERT_EQ(join.status, 200) << join.body;
  EXPECT_EQ(join.json()["data"]["lobbyId"], lobby);
  // The joiner counts; the fixture's three bots may have joined first on a slow machine.
  const int active = join.json()["data"]["activeUserCount"].get<int>();
  EXPECT_GE(active, 1);
  EXPECT_LE(active, 1 + 3);
  EXPECT_EQ(status(), "INLOBBY");
  struct Case { const char* method; const char* path; json body; int status; };
  // The rows run in order against one member and build on each other: rejoin works because of the
  // join above, and the same exit gives 200 the first time and 400 the second, when the member has
  // already left. The rejoin bodies use the key memeberId, unlike the memberId of join and exit.
  const Case cases[] = {
      // Only the current lobby takes joins, and a category must belong to its sub-category.
      {"POST", "/game-writer/api/lobby/join", {{"objectId", 101}, {"memberId", me}, {"lobbyId", next}}, 400},
      {"POST", "/game-writer/api/lobby/join", {{"objectId", 101}, {"subCategoryId", 99}, {"memberId", me}, {"lobbyId", lobby}}, 400},
      {"POST", "/game-writer/api/lobby/join", {{"objectId", 999999}, {"memberId", me}, {"lobbyId", lobby}}, 404},
      {"PATCH", "/game-writer/api/lobby/rejoin", {{"memeberId", me}, {"objectId", 102}, {"lobbyId", lobby}}, 200},
      {"PATCH", "/game-writer/api/lobby/rejoin", {{"memeberId", me}, {"objectId", 102}, {"lobbyId", next}}, 400},
      {"POST", "/game-writer/api/lobby/rejoin", {{"memeberId", me}, {"objectId", 102}, {"lobbyId", lobby}}, 405},
      {"PATCH", "/game-writer/api/lobby/exit", {{"memberId", me}, {"lobbyId", lobby}}, 200},
      {"PATCH", "/game-writer/api/lobby/exit", {{"memberId", me}, {"lobbyId", lobby}}, 400},
      // Nothing is cooling down: there is nothing to refresh.
      {"POST", "/game-writer/api/gametools/refershGameTools", {{"refreshTool", "all"}}, 400},
      {"PATCH", "/affiliate-writer/user/updateUserName", {{"userName", ""}}, 400},
      {"PATCH", "/affiliate-writer/user/updateUserName", {{"userName", 7}}, 400},
      {"PATCH", "/affiliate-writer/v3/user/1/logout", json::object(), 403},
  };
  for (const auto& c : cases) {
    auto r = http_request(port_, c.method, c.path, t, c.body.dump());
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.path << " " << c.body.dump() << " " << r.body;
    // Ties the envelope to the status: success is true for 200 and false for every other status in
    // the table.
    EXPECT_EQ(r.json()["success"], c.status == 200) << c.path;
  }
  EXPECT_EQ(status(), "NONE");
  // The refused refresh cost nothing.
  EXPECT_EQ(get("/game-reader/api/getGameTools", t)["data"]["credits"], 50);
  // A deleted account signs in no more.
  EXPECT_EQ(http_request(port_, "PATCH", "/affiliate-writer/user/deleteaccount", t, "{}").status, 200);
  // The token worked just above, so it is the deletion that ends it, for REST here and for the
  // socket below.
  EXPECT_EQ(get("/game-reader/api/getGameTools", t, 401)["success"], false);
  int refused = 0;
  WsClient after;
  EXPECT_FALSE(after.connect(port_, "/socket", t, &refused));
  EXPECT_EQ(refused, 401) << after.error();
}

}  // namespace
}  // namespace varnelo::server

namespace varnelo::server {
namespace {

TEST_F(ProtocolTest, RefreshFreesCoolingSlotsForOneCreditEachUpToTheBalance) {
  json rec = session("Toolsy");
  const std::string t = rec["token"];
  const auto id = rec["member-id"].get<std::uint64_t>();
  // Real time, because the server compares the slot times with its own clock, and this fixture
  // gives it no manual one.
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto refresh = [&] {
    return http_request(port_, "POST", "/game-writer/api/gametools/refershGameTools", t, R"({"refreshTool":"all"})");
  };
  // Two slots cooling and one whose time has passed, which the server frees by itself.
  server_->store().set_slots(id, {{{now + 60'000, -1, -1}, {-1, now + 30'000, now - 5}, {-1, -1, -1}}});
  json held = get("/game-reader/api/getGameTools", t)["data"];
  // The middle slot keeps its end time, while the third, whose time passed 5 ms before now, comes
  // back as -1 without any charge.
  EXPECT_EQ(held["tools"]["2"], json::array({-1, now + 30'000, -1}));
  EXPECT_EQ(held["credits"], 50);
  EXPECT_EQ(held["cooldownTimeDuration"], server_->settings().tool_cooldown_ms);

  auto paid = refresh();
  ASSERT_EQ(paid.status, 200) << paid.body;
  // Two slots were still cooling at one credit each: 50 - 2 = 48. The expired slot costs nothing.
  EXPECT_EQ(paid.json()["data"]["credits"], 48);
  for (const char* tool : {"1", "2", "3"}) EXPECT_EQ(paid.json()["data"]["tools"][tool], json::array({-1, -1, -1}));

  struct Refusal { const char* why; ToolSlots slots; std::int64_t spend; const char* message; };
  // Before each refresh the row's slots are set and its spend is taken from the balance. The first
  // row spends 0 and is refused with 48 credits in hand; the second spends exactly those 48, so a
  // cooling slot meets an empty balance.
  const Refusal refusals[] = {
      {"nothing cooling", {{{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}}, 0, "There are no tools to refresh."},
      {"no credits", {{{now + 9'000, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}}, 48, "Not enough credits to refresh the tools."},
  };
  for (const auto& r : refusals) {
    server_->store().set_slots(id, r.slots);
    ASSERT_TRUE(server_->store().spend_credits(id, r.spend));
    auto refused = refresh();
    EXPECT_EQ(refused.status, 400) << r.why;
    EXPECT_EQ(refused.json()["success"], false) << r.why;
    EXPECT_EQ(refused.json()["display"], true) << r.why;
    EXPECT_EQ(refused.json()["message"], r.message) << r.why;
    // A refusal changes nothing.
    EXPECT_EQ(server_->store().slots(id), r.slots) << r.why;
  }
  EXPECT_EQ(get("/game-reader/api/getGameTools", t)["data"]["credits"], 0);
}

TEST_F(ProtocolTest, RefreshPriceIsCappedAtTheBalance) {
  json rec = session("Thrifty");
  const std::string t = rec["token"];
  const auto id = rec["member-id"].get<std::uint64_t>();
  // One minute ahead, so the slots are still cooling when the refresh arrives.
  const std::int64_t later = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count() + 60'000;
  // Leaves 50 - 47 = 3 credits.
  ASSERT_TRUE(server_->store().spend_credits(id, 47));
  // Five slots cooling and three credits: the refresh costs the three.
  server_->store().set_slots(id, {{{later, later, -1}, {later, -1, -1}, {later, later, -1}}});
  auto r = http_request(port_, "POST", "/game-writer/api/gametools/refershGameTools", t, R"({"refreshTool":"all"})");
  ASSERT_EQ(r.status, 200) << r.body;
  // Five slots would cost 5, but the price stops at the balance: 3 - 3 = 0. Only an empty balance
  // is refused, as the test before this one shows.
  EXPECT_EQ(r.json()["data"]["credits"], 0);
  // The third tool had two of the five cooling slots; they are freed too, although the credits
  // would have covered only three slots at the full price.
  EXPECT_EQ(r.json()["data"]["tools"]["3"], json::array({-1, -1, -1}));
}

}  // namespace
}  // namespace varnelo::server
