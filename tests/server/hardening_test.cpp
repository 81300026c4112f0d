// What a hostile peer sends: deep JSON, numbers past their range, picture addresses for
// nothing, a failing store, sockets kept after log-out or opened by the hundred. The server
// refuses or answers each, and goes on serving.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <webp/decode.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "server/api.hpp"
#include "server/clock.hpp"
#include "server/content.hpp"
#include "server/game.hpp"
#include "server/json_guard.hpp"
#include "server/names.hpp"
#include "server/pictures.hpp"
#include "server/session_record.hpp"
#include "server/store.hpp"
#include "server/test_client.hpp"
#include "server/server.hpp"
#include "server/live_server.hpp"

namespace varnelo::server {
namespace {

using nlohmann::json;
using testing::http_request;
using testing::WsClient;
using namespace std::chrono_literals;

using testing::env;
using testing::fresh_dir;

// Repeats open and close depth times around inner, so nested("[", "]", 2, "1") gives [[1]]. It
// builds the text by hand, because making a value this deep in the JSON library would meet the
// very problem being tested.
std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inner = "") {
  std::string s;
  s.reserve(static_cast<std::size_t>(depth) * (open.size() + close.size()) + inner.size());
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// The REST layer and the rules in one process on a manual clock, without a network.
class ApiTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fresh_dir("api");
    ASSERT_EQ(store_.open(dir_.string()), "");
    ASSERT_EQ(content_.load(VARNELO_ISO_CODES_DIR_PATH, VARNELO_FLAGS_DIR_PATH), "");
    apply_fast_profile(settings_);
    settings_.bots.count = 0;
    game_ = std::make_unique<Game>(settings_, store_, content_, clock_,
                                   [this](std::uint64_t m, const std::string& t) { sent_.push_back({m, json::parse(t)}); }, 3);
    // The Api works on the same game, store and clock as the test, so a test can make a REST call
    // and then look at the effect directly.
    api_ = std::make_unique<Api>(settings_, store_, content_, pictures_, *game_, clock_);
    me_ = store_.create_member("Ana", "GOLD", false, false, false, "DE", 50, 3).id;
    token_ = store_.issue_token(me_);
    game_->start();
  }
  void TearDown() override {
    // The Api was given a reference to the game, so it goes first.
    api_.reset();
    game_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Builds a request that is signed in as me_ and passes it straight to the Api. The target may
  // carry a query string. Calls without a token have to build their own request.
  HttpResponse call(const std::string& method, const std::string& target, const std::string& body = "") {
    HttpRequest r;
    r.method = method;
    r.target = target;
    r.headers["token"] = token_;
    r.body = body;
    return api_->handle(r);
  }
  // The ERROR messages the socket's member got for one message.
  std::vector<json> socket_errors(const std::string& text) {
    // Drops everything sent earlier, so the errors counted afterwards come from this one text.
    sent_.clear();
    game_->on_socket_text(me_, text);
    std::vector<json> out;
    for (const auto& [m, msg] : sent_)
      if (m == me_ && msg["eventName"] == "ERROR") out.push_back(msg);
    return out;
  }
  // Clears the old messages and takes the last one as the reply to its own question. Messages a
  // test still wants to check must be read before calling this.
  std::string lobby() {
    sent_.clear();
    game_->on_socket_text(me_, env("GET_ACTIVE_LOBBIES", {{"playerId", me_}}));
    return sent_.back().msg["data"]["lobbyData"][0]["lobbyId"];
  }

  struct Sent {
    std::uint64_t member;
    json msg;
  };
  std::filesystem::path dir_;
  Store store_;
  Content content_;
  Settings settings_;
  ManualClock clock_;
  // Starts empty for each test, so made() counts the pictures this test caused.
  PictureCache pictures_{VARNELO_FLAGS_DIR_PATH};
  std::unique_ptr<Game> game_;
  std::unique_ptr<Api> api_;
  std::vector<Sent> sent_;
  std::uint64_t me_ = 0;
  std::string token_;
};

TEST_F(ApiTest, DeepJsonIsRefusedBeforeAnythingRecursesOverIt) {
  const std::string arrays = nested("[", "]", 100'000);  // about 200 KB
  // Each level is 5 characters to open and 1 to close, so this is about 60 KB.
  const std::string objects = nested("{\"a\":", "}", 10'000, "1");
  struct Case { const char* method; const char* target; };
  const Case writers[] = {
      {"POST", "/game-writer/api/game/api-logs"},          {"POST", "/game-writer/api/lobby/join"},
      {"PATCH", "/game-writer/api/lobby/rejoin"},          {"PATCH", "/game-writer/api/lobby/exit"},
      {"POST", "/game-writer/api/gametools/refershGameTools"}, {"PATCH", "/affiliate-writer/user/updateUserName"},
  };
  for (const auto& c : writers) {
    for (const std::string* body : {&arrays, &objects}) {
      // The wrapper is the same for all paths, even those that expect other fields. The depth
      // check has to answer before any of them looks for its own fields.
      const auto r = call(c.method, c.target, R"({"data":[)" + *body + "]}");
      EXPECT_EQ(r.status, 400) << c.target;
      EXPECT_NE(r.body.find("nested deeper than 64 levels"), std::string::npos) << r.body;
    }
  }
  // The monitoring upload writes each record back to text: the edge of the limit is stored,
  // one level more is not, and brackets inside strings do not count.
  const std::string at_limit = R"({"data":[)" + nested("[", "]", 62) + "]}";
  EXPECT_EQ(call("POST", "/game-writer/api/game/api-logs", at_limit).status, 200);
  EXPECT_EQ(call("POST", "/game-writer/api/game/api-logs", R"({"data":[)" + nested("[", "]", 63) + "]}").status, 400);
  EXPECT_EQ(call("POST", "/game-writer/api/game/api-logs", R"({"data":[")" + std::string(10'000, '[') + R"("]})").status, 200);
  // Two uploads were accepted, the one at the limit and the one with brackets in a string. The
  // refused ones left nothing behind.
  EXPECT_EQ(store_.monitoring_count(), 2);

  // On the socket: 32,000 nested arrays or 10,000 nested objects inside the 64 KiB limit.
  const std::string deep_arrays = env("PLAYER_DETAILS", {{"playerId", me_}}).insert(1, R"("x":)" + nested("[", "]", 32'000) + ",");
  const std::string deep_objects = R"({"eventName":"PLAYER_DETAILS","data":)" + nested("{\"a\":", "}", 10'000, "1") + "}";
  for (const std::string* text : {&deep_arrays, &deep_objects}) {
    // The text has to stay under the size limit, or the refusal could come from its length and say
    // nothing about its depth.
    ASSERT_LT(text->size(), 64u << 10);
    auto errors = socket_errors(*text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["code"], 400);
    EXPECT_NE(errors[0]["data"]["message"].get<std::string>().find("nested deeper"), std::string::npos);
  }
  // The depth is the two arrays and the object, 3. The brackets inside the string do not count,
  // and the escaped quote must not be taken for its end.
  EXPECT_EQ(json_depth("[[{\"a\":\"]]]\\\"[[\"}]]"), 3);
}

TEST_F(ApiTest, NumbersPastTheirRangeAreRefused) {
  const std::string id = std::to_string(me_), l = lobby();
  // Takes both values as JSON, so the same field can be sent as a string, an integer or a
  // floating-point number. Each form has its own way of going past the range.
  auto join_body = [&](const json& member, const json& topic) {
    return json{{"objectId", topic}, {"subCategoryId", 11}, {"memberId", member}, {"uName", "Ana"}, {"lobbyId", l}}.dump();
  };
  struct Case { const char* method; std::string target, body; int status; };
  // Some values are chosen so that a careless cut would make them look valid: 4294967397 is 2^32 +
  // 101 and would become topic 101. 9223372036854775808 is 2^63, one more than a signed 64-bit
  // number can hold.
  const Case cases[] = {
      {"POST", "/game-writer/api/lobby/join", join_body("9999999999999999999", 101), 400},    // 19 digits
      {"POST", "/game-writer/api/lobby/join", join_body("-9999999999999999999", 101), 400},
      {"POST", "/game-writer/api/lobby/join", join_body(json(18446744073709551615u), 101), 400},
      {"POST", "/game-writer/api/lobby/join", join_body(1e300, 101), 400},
      {"POST", "/game-writer/api/lobby/join", join_body(me_, 4294967397LL), 400},  // 101 once cut to 32 bits
      {"POST", "/game-writer/api/lobby/join", join_body(me_, "4294967397"), 400},
      {"PATCH", "/game-writer/api/lobby/rejoin", json{{"memeberId", "99999999999999999999"}, {"objectId", 101}, {"lobbyId", l}}.dump(), 400},
      {"PATCH", "/game-writer/api/lobby/exit", json{{"memberId", "9223372036854775808"}, {"lobbyId", l}}.dump(), 400},
      {"GET", "/game-reader/api/leaderboard?type=score&page=2147483647", "", 400},
      {"GET", "/game-reader/api/leaderboard?type=score&page=99999999999", "", 400},
      {"GET", "/game-reader/api/images/countdown-image-by-tag?tagId=4294967397", "", 400},
      // In range they are what they always were.
      {"GET", "/game-reader/api/leaderboard?type=score&page=1000000", "", 200},
      {"POST", "/game-writer/api/lobby/join", join_body(id, "101"), 200},
      {"PATCH", "/game-writer/api/lobby/rejoin", json{{"memeberId", id}, {"objectId", 102}, {"lobbyId", l}}.dump(), 200},
  };
  // The order of the table matters at its end: the successful join has to come before the rejoin,
  // which changes the topic of that membership.
  for (const auto& c : cases) {
    const auto r = call(c.method, c.target, c.body);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.target << " " << c.body << " -> " << r.body;
  }
  // The same limits on the socket. 4294967297 is 2^32 + 1 and would shrink to question 1, and
  // -2147483649 is one below the smallest 32-bit number.
  for (const json& data : {json{{"playerId", "9999999999999999999"}}, json{{"playerId", -1e19}},
                           json{{"playerId", me_}, {"qusId", 4294967297LL}, {"answer", 1}},
                           json{{"playerId", me_}, {"qusId", 1}, {"answer", "99999999999999999999"}},
                           json{{"playerId", me_}, {"qusId", 1}, {"answer", 1}, {"currentRound", "-2147483649"}}}) {
    auto errors = socket_errors(env("VERIFY_ANSWER", data));
    ASSERT_EQ(errors.size(), 1u) << data;
    EXPECT_EQ(errors[0]["code"], 400) << data;
  }
  // A settings file with a count that does not fit is an error, not a wrapped value.
  const auto file = dir_ / "settings.json";
  for (const char* text : {R"({"bots":{"count":4294967299}})", R"({"threads":1e30})", R"({"bodyLimit":-1})"}) {
    // The stream is a temporary and closes at the end of this statement, so the whole text is in
    // the file before it is loaded.
    std::ofstream(file) << text;
    Settings s;
    // An error is returned as text and names the cause. 4294967299 is 2^32 + 3, which would
    // otherwise turn into three bots.
    EXPECT_NE(load_settings_file(s, file.string()).find("out of range"), std::string::npos) << text;
  }
  std::ofstream(file) << R"({"bots":{"count":7}})";
  Settings s;
  // An empty text means success. This shows that the refusals above were about the values and not
  // about the file.
  EXPECT_EQ(load_settings_file(s, file.string()), "");
  EXPECT_EQ(s.bots.count, 7);
}

// A known path asked with another method is refused with 405 and the method to use, and
// does nothing; a reading service refuses any other method before it looks at the path.
TEST_F(ApiTest, AWrongMethodIsAnsweredWith405AndChangesNothing) {
  const std::string l = lobby();
  // The field use is the method that the message has to name. It is null where the request fails
  // for another reason and no method is suggested.
  struct Case { const char* method; std::string target, body; int status; const char* use; };
  const Case cases[] = {
      {"POST", "/game-reader/api/getGameTools", "", 405, "GET"},
      {"DELETE", "/game-reader/api/no-such-thing", "", 405, "GET"},
      {"PATCH", "/game-writer/api/lobby/status?lobbyId=" + l, "", 405, "GET"},
      {"GET", "/game-writer/api/lobby/join",
       json{{"objectId", 101}, {"subCategoryId", 11}, {"memberId", me_}, {"lobbyId", l}}.dump(), 405, "POST"},
      {"POST", "/game-writer/api/lobby/exit", json{{"memberId", me_}, {"lobbyId", l}}.dump(), 405, "PATCH"},
      {"POST", "/affiliate-reader/translate/de/applanguage", "", 405, "GET"},
      {"GET", "/affiliate-writer/user/deleteaccount", "{}", 405, "PATCH"},
      {"POST", "/affiliate-writer/v3/user/" + std::to_string(me_) + "/logout", "{}", 405, "PATCH"},
      {"PUT", "/media/avatars/" + std::to_string(me_) + ".webp", "", 405, "GET"},
      // A writer's unknown path is not found whatever the method; a body is read before the method.
      {"GET", "/game-writer/api/no-such-thing", "", 404, nullptr},
      {"GET", "/game-writer/api/lobby/join", "{", 400, nullptr},
  };
  for (const auto& c : cases) {
    const auto r = call(c.method, c.target, c.body);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.target << " -> " << r.body;
    // The reply has to help the caller, so its message must contain the right method and not just
    // the status.
    if (c.use) {
      EXPECT_NE(json::parse(r.body)["message"].get<std::string>().find(c.use), std::string::npos) << c.target << " -> " << r.body;
    }
  }
  // Nothing above joined, deleted or signed out: the member is still signed in and in no lobby.
  EXPECT_EQ(call("GET", "/game-writer/api/lobby/status?lobbyId=" + l).status, 200);
  // The join sent with GET carried a complete, valid body, so only the method kept it from taking
  // effect.
  EXPECT_EQ(json::parse(call("GET", "/game-writer/api/lobby/status?lobbyId=" + l).body)["data"], "NONE");
  // The token still works, although log-out and account deletion were both asked for with a wrong
  // method.
  EXPECT_EQ(call("GET", "/game-reader/api/getGameTools").status, 200);
}

TEST_F(ApiTest, PicturesExistOnlyForWhatTheServerListsAndAreMadeOnce) {
  const std::string known = "/media/avatars/" + std::to_string(me_) + ".webp";
  // 100 made-up ids in six kinds of address give 600 requests, each a picture the server would
  // have to draw if it trusted the number.
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(900'000'000 + i);
    for (const std::string& target : {"/media/avatars/" + n + ".webp", "/media/categories/" + n + ".webp",
                                      "/media/icons/" + n + ".webp", "/media/countdown/" + n + ".webp",
                                      "/media/questions/" + n + ".webp", "/media/fallback/" + n + "/0.webp"})
      EXPECT_EQ(call("GET", target).status, 404) << target;
  }
  // Topic 101 exists and its picture 2 is served below, so here it is the index 3 that is out of
  // range.
  EXPECT_EQ(call("GET", "/media/fallback/101/3.webp").status, 404);
  // Being refused is not enough: no picture may have been made on the way to the 404, since making
  // them is the expensive part.
  EXPECT_EQ(pictures_.made(), 0u);

  for (const std::string& target : {known, std::string("/media/categories/101.webp"), std::string("/media/categories/11.webp"),
                                    std::string("/media/icons/101.webp"), std::string("/media/fallback/101/2.webp")}) {
    const auto first = call("GET", target), again = call("GET", target);
    EXPECT_EQ(first.status, 200) << target;
    EXPECT_EQ(again.body, first.body) << target;
  }
  // Five addresses were asked twice each, and five pictures were made, so the second request was
  // served from the cache.
  EXPECT_EQ(pictures_.made(), 5u);
  // A deleted member's avatar still shows on others' boards; no token is needed for pictures.
  const auto gone = store_.create_member("Bo", "FREE", false, false, false, "FR", 0, 3).id;
  store_.delete_member(gone);
  // This request has no headers and so no token, unlike those made by call().
  HttpRequest anonymous{"GET", "/media/avatars/" + std::to_string(gone) + ".webp", {}, ""};
  EXPECT_EQ(api_->handle(anonymous).status, 200);
  EXPECT_EQ(pictures_.made(), 6u);
}

// The avatar gallery shows a member's own avatar and up to eleven of the numbers before it; the
// first member's has numbers below any member's, which the server draws as the game's own.
TEST_F(ApiTest, EveryAvatarOfTheFirstMembersGalleryIsAPicture) {
  ASSERT_EQ(me_, kFirstMemberNumber);
  for (std::uint64_t i = 0; i < 12; ++i) {
    const std::string target = "/media/avatars/" + std::to_string(me_ - i) + ".webp";
    const auto r = call("GET", target);
    ASSERT_EQ(r.status, 200) << target;
    int w = 0, h = 0;
    EXPECT_TRUE(WebPGetInfo(reinterpret_cast<const std::uint8_t*>(r.body.data()), r.body.size(), &w, &h)) << target;
    EXPECT_GT(w, 0) << target;
  }
  // The set stays bounded: nothing further down, and no number above the members'.
  EXPECT_EQ(call("GET", "/media/avatars/" + std::to_string(kFirstMemberNumber - kGameAvatars - 1) + ".webp").status, 404);
  EXPECT_EQ(call("GET", "/media/avatars/" + std::to_string(me_ + 1) + ".webp").status, 404);
}

// One name rule for sign-in, join and rename: what other players are shown looks like what it is.
TEST_F(ApiTest, NamesFollowOneRuleWhereverTheyComeIn) {
  const auto bob = store_.create_member("bob", "FREE", false, false, false, "DE", 0, 1).id;
  auto rename = [&](const std::string& name) {
    return call("PATCH", "/affiliate-writer/user/updateUserName", json{{"userName", name}}.dump());
  };
  const std::string e_acute = "\xc3\xa9";
  std::string e32, e33;
  for (int i = 0; i < 32; ++i) e32 += e_acute;
  e33 = e32 + e_acute;
  struct Case { std::string name; int status; std::string stored; };
  const Case cases[] = {
      {"", 400, ""}, {"   ", 400, ""}, {"\xe3\x80\x80", 400, ""},  // only spaces, an ideographic one too
      {"evil\xe2\x80\xae" "gnp.exe", 400, ""},  // right-to-left override
      {"\xe2\x81\xa6" "iso", 400, ""},          // left-to-right isolate
      {std::string("a\0b", 3), 400, ""}, {"a\nb", 400, ""}, {"Ana\n", 400, ""}, {"\x1b[31mred", 400, ""},
      {"zero\xe2\x80\x8bwidth", 400, ""},       // zero-width space
      {"\xe3\x85\xa4", 400, ""},                // Hangul filler: shows nothing
      {"two\xc2\xa0words", 400, ""},            // no-break space
      {e33, 400, ""},
      {"BOB", 409, ""}, {"\xef\xbc\xa2\xef\xbc\xaf\xef\xbc\xa2", 409, ""},  // taken, in another case or width
      {e32, 200, e32},                          // 32 characters in 64 bytes
      {"  Ana Lee  ", 200, "Ana Lee"},
      {"e\xcc\x81" "lan", 200, "\xc3\xa9lan"},  // composed
      {"I \xe2\x9d\xa4\xef\xb8\x8f games", 200, "I \xe2\x9d\xa4\xef\xb8\x8f games"},  // emoji presentation selector
      {"ANA LEE", 200, "ANA LEE"},              // one's own name in another case
  };
  for (const auto& c : cases) {
    const auto r = rename(c.name);
    EXPECT_EQ(r.status, c.status) << json(c.name).dump() << " -> " << r.body;
    if (c.status == 200) {
      EXPECT_EQ(store_.member(me_)->name, c.stored);
    }
  }
  EXPECT_EQ(store_.member(bob)->name, "bob");
  EXPECT_FALSE(check_name("\xc3(").ok());  // not UTF-8

  // Sign-in finds the member whatever the case, and refuses what the rule refuses.
  SessionOptions opt;
  opt.name = " Bob ";
  EXPECT_EQ(make_session_record(store_, settings_, opt)["member-id"], bob);
  opt.name = "b\xe2\x80\xae" "ob";
  EXPECT_THROW(make_session_record(store_, settings_, opt), std::invalid_argument);

  // A join shows the stored name, not what the body says.
  const std::string l = lobby();
  const auto joined = call("POST", "/game-writer/api/lobby/join",
                           json{{"objectId", 101}, {"subCategoryId", 11}, {"memberId", me_},
                                {"uName", "\xe2\x80\xae" "nimda"}, {"lobbyId", l}}.dump());
  ASSERT_EQ(joined.status, 200) << joined.body;
  bool found = false;
  for (const auto& open : store_.open_lobbies())
    for (const auto& m : open.members)
      if (m.member_id == me_) {
        found = true;
        EXPECT_EQ(m.display_name, "ANA LEE");
      }
  EXPECT_TRUE(found);
}

// A store of the last version: names that differ only in case stay, and sign-in and renames
// treat them as one name from now on.
TEST(StoreMigrationTest, OlderStoresGetNameKeysAndRecordSizes) {
  const auto dir = fresh_dir("migrate");
  std::filesystem::create_directories(dir);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "varnelo-server.db").string().c_str(), &db), SQLITE_OK);
    const char* v2 = R"sql(
      CREATE TABLE members(id INTEGER PRIMARY KEY, name TEXT NOT NULL, tier TEXT NOT NULL DEFAULT 'FREE',
        flag_code TEXT NOT NULL DEFAULT '', guest INTEGER NOT NULL DEFAULT 0, is_new INTEGER NOT NULL DEFAULT 0,
        bot INTEGER NOT NULL DEFAULT 0, credits INTEGER NOT NULL DEFAULT 0, balance REAL NOT NULL DEFAULT 0,
        free_balance REAL NOT NULL DEFAULT 0, locked_balance REAL NOT NULL DEFAULT 0,
        deleted INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL);
      CREATE TABLE monitoring(id INTEGER PRIMARY KEY AUTOINCREMENT, member_id INTEGER NOT NULL,
        received_at INTEGER NOT NULL, record TEXT NOT NULL);
      INSERT INTO members(id, name, created_at) VALUES(200001, 'Bob', 0), (200002, 'bob', 0), (200003, 'Eve', 0);
      INSERT INTO monitoring(member_id, received_at, record) VALUES(200001, 0, 'twelve bytes');
      PRAGMA user_version=2;)sql";
    ASSERT_EQ(sqlite3_exec(db, v2, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  Store store;
  ASSERT_EQ(store.open(dir.string()), "");
  EXPECT_EQ(store.find_member("BOB", false, false)->id, 200001u);
  EXPECT_EQ(store.member(200002)->name, "bob");
  EXPECT_FALSE(store.rename(200003, "bOB"));
  EXPECT_TRUE(store.rename(200003, "EVE"));
  EXPECT_EQ(store.monitoring_bytes(), 12);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST_F(ApiTest, RestCallsAreRateLimitedPerMemberAndMonitoringMostStrictly) {
  settings_.rest_per_second = 2;
  settings_.rest_burst = 3;
  settings_.monitoring_per_minute = 6;
  settings_.monitoring_burst = 2;
  api_ = std::make_unique<Api>(settings_, store_, content_, pictures_, *game_, clock_);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(call("GET", "/game-reader/api/getGameTools").status, 200) << i;
  const auto refused = call("GET", "/game-reader/api/getGameTools");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(json::parse(refused.body)["success"], false);
  EXPECT_EQ(refused.retry_after_s, 1);
  // Another member has a bucket of its own; the first gets one call back after half a second.
  const std::string mine = token_;
  token_ = store_.issue_token(store_.create_member("Oda", "FREE", false, false, false, "DE", 0, 1).id);
  EXPECT_EQ(call("GET", "/game-reader/api/getGameTools").status, 200);
  token_ = mine;
  clock_.advance(499);
  EXPECT_EQ(call("GET", "/game-reader/api/getGameTools").status, 429);
  clock_.advance(1);
  EXPECT_EQ(call("GET", "/game-reader/api/getGameTools").status, 200);

  // Uploads: two at once, then one each ten seconds, while other calls have room.
  clock_.advance(60'000);
  const std::string upload = R"({"data":["x"]})";
  EXPECT_EQ(call("POST", "/game-writer/api/game/api-logs", upload).status, 200);
  EXPECT_EQ(call("POST", "/game-writer/api/game/api-logs", upload).status, 200);
  const auto late = call("POST", "/game-writer/api/game/api-logs", upload);
  EXPECT_EQ(late.status, 429);
  EXPECT_EQ(late.retry_after_s, 10);
  EXPECT_EQ(store_.monitoring_count(), 2);
  clock_.advance(10'000);
  EXPECT_EQ(call("POST", "/game-writer/api/game/api-logs", upload).status, 200);
  EXPECT_EQ(store_.monitoring_count(), 3);
}

TEST_F(ApiTest, StoredMonitoringKeepsToItsBudgetAndAge) {
  settings_.rest_per_second = 0;
  settings_.monitoring_per_minute = 0;
  settings_.monitoring_max_bytes = 1'000;
  settings_.monitoring_max_age_ms = 60'000;
  api_ = std::make_unique<Api>(settings_, store_, content_, pictures_, *game_, clock_);
  auto upload = [&](char c, int n) {
    json records = json::array();
    for (int i = 0; i < n; ++i) records.push_back(std::string(300, c));
    return call("POST", "/game-writer/api/game/api-logs", json{{"data", records}}.dump()).status;
  };
  EXPECT_EQ(upload('a', 2), 200);
  EXPECT_EQ(store_.monitoring_bytes(), 600);
  EXPECT_EQ(upload('b', 2), 200);  // 1,200 bytes: the oldest goes
  EXPECT_EQ(store_.monitoring_count(), 3);
  EXPECT_EQ(store_.monitoring_bytes(), 900);
  EXPECT_EQ(upload('c', 5), 200);  // more than the budget in one upload: its newest stay
  EXPECT_EQ(store_.monitoring_count(), 3);
  clock_.advance(30'000);
  EXPECT_EQ(upload('d', 1), 200);
  EXPECT_EQ(store_.monitoring_count(), 3);
  clock_.advance(30'001);  // the first uploads are past the age now
  EXPECT_EQ(upload('e', 1), 200);
  EXPECT_EQ(store_.monitoring_count(), 2);
  EXPECT_EQ(store_.monitoring_bytes(), 600);
}

TEST(PictureCacheTest, KeepsTheRecentlyUsedWithinItsBudget) {
  PictureCache probe(VARNELO_FLAGS_DIR_PATH);
  // Measures a real picture, so that the budget below follows its size and needs no fixed number
  // of bytes.
  const std::size_t one = probe.get("card:1")->size();
  // Room for three and a half pictures: three fit, and a fourth pushes one out. The half leaves
  // space for small differences in size.
  PictureCache cache(VARNELO_FLAGS_DIR_PATH, one * 3 + one / 2);
  for (const char* key : {"card:1", "card:2", "card:3"}) ASSERT_TRUE(cache.get(key));
  ASSERT_TRUE(cache.get("card:1"));  // used again: now the most recent
  // The second request for card:1 was a hit, so the count stays at 3.
  EXPECT_EQ(cache.made(), 3u);
  for (int i = 4; i < 40; ++i) {
    ASSERT_TRUE(cache.get("card:" + std::to_string(i)));
    ASSERT_TRUE(cache.get("card:1"));  // a popular picture stays while others come and go
    // Checked after each round, because the limit has to hold all the time and not just once
    // things have settled.
    EXPECT_LE(cache.bytes(), one * 3 + one / 2);
  }
  // The three from the start and the 36 from 4 to 39 make 39. card:1 was asked for in every round
  // without being made again.
  EXPECT_EQ(cache.made(), 39u);
  ASSERT_TRUE(cache.get("card:2"));  // long gone: made again
  EXPECT_EQ(cache.made(), 40u);
  // A key of an unknown kind gives an empty result and not a picture.
  EXPECT_FALSE(cache.get("nothing:1"));
}

TEST(StoreFilesTest, DataFolderAndStoreAreTheOwnersOnly) {
  // Under this mask new folders and files would normally be readable by others, so the strict
  // modes below have to come from the store. The mask belongs to the whole process and is put back
  // at the end.
  const auto old_mask = ::umask(022);
  const auto base = fresh_dir("modes");
  // Neither level exists yet, so open() has to create the parent as well as the folder itself.
  const auto dir = base / "data";
  {
    Store store;
    ASSERT_EQ(store.open(dir.string()), "");
    // A write makes sure that SQLite has created its -wal and -shm files. They are checked while
    // the store is open, because SQLite normally removes them when the last connection closes.
    store.create_member("Ana", "FREE", false, false, false, "DE", 0, 1);
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // The mask 0777 drops the file type, which st_mode holds in its higher bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char* file : {"varnelo-server.db", "varnelo-server.db-wal", "varnelo-server.db-shm"}) {
      ASSERT_EQ(::stat((dir / file).c_str(), &st), 0) << file;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
  }
  // A store an older server left readable by others is tightened when opened.
  std::filesystem::permissions(dir / "varnelo-server.db", std::filesystem::perms(0644));
  {
    Store store;
    ASSERT_EQ(store.open(dir.string()), "");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "varnelo-server.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  ::umask(old_mask);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// The real program on a store it cannot use: a clear message and status 1, never an abort.
struct ProgramRun {
  int status = -1;  // exit status, or 128 + signal
  std::string output;
};
ProgramRun run_server(const std::filesystem::path& data, const std::string& as = "") {
  const std::string cmd = "timeout -s KILL 30 " + as + VARNELO_SERVER_EXE + " --port 0 --profile fast --data '" +
                          data.string() + "' 2>&1";
  ProgramRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
    r.output.append(buf, n);
    if (r.output.find("listening on") != std::string::npos) break;  // it started: not what these cases want
  }
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

TEST(StoreStartTest, DamagedStoreIsRefusedWithStatusOne) {
  const auto base = fresh_dir("damaged");
  const auto data = base / "data";
  {
    Store store;
    ASSERT_EQ(store.open(data.string()), "");
    // Enough members to fill several pages, so that the part overwritten below is in use. Leaving
    // the block closes the store, and SQLite then moves its log into the main file.
    for (int i = 0; i < 200; ++i) store.create_member("m" + std::to_string(i), "FREE", false, false, false, "DE", 0, 3);
  }
  // The header stays, the pages after it are overwritten.
  {
    // Opened for reading and writing, because opening for writing alone would empty the file.
    std::fstream f(data / "varnelo-server.db", std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f);
    // Writes 12,288 bytes from offset 4096 on. The file still looks like a SQLite database from
    // its first bytes, so the damage has to be found further in.
    f.seekp(4096);
    const std::string junk(4096 * 3, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  const ProgramRun r = run_server(data);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("is damaged"), std::string::npos) << r.output;
  // The damage must be noticed before the server accepts connections, not at the first query that
  // meets it.
  EXPECT_EQ(r.output.find("listening on"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

TEST(StoreStartTest, ReadOnlyStoreIsRefusedWithStatusOne) {
  // The superuser may write whatever the mode says, so the case cannot be set up under that
  // account.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes to read-only files";
  const auto base = fresh_dir("readonly");
  const auto data = base / "data";
  {
    Store store;
    ASSERT_EQ(store.open(data.string()), "");
    store.create_member("Ana", "FREE", false, false, false, "DE", 0, 3);
  }
  // The owner may still read the file, so opening it can succeed, and the refusal has to come from
  // not being able to write.
  std::filesystem::permissions(data / "varnelo-server.db", std::filesystem::perms(0400));
  const ProgramRun r = run_server(data);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("read-only"), std::string::npos) << r.output;
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// A data folder the server may not write to is not a damaged store: the message says what is
// wrong, and the store is there as before.
TEST(StoreStartTest, ReadOnlyDataFolderIsNotCalledDamaged) {
  std::string as;  // root writes anywhere: the program then runs as nobody
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to run the server as another user";
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  const auto base = fresh_dir("readonly-folder");
  const auto data = base / "data";
  {
    Store store;
    ASSERT_EQ(store.open(data.string()), "");
    store.create_member("Ana", "FREE", false, false, false, "DE", 0, 3);
  }
  if (!as.empty()) {
    for (const auto& p : {base, data, data / "varnelo-server.db"}) ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0) << p;
  }
  std::filesystem::permissions(data, std::filesystem::perms(0500));
  const ProgramRun r = run_server(data, as);
  std::filesystem::permissions(data, std::filesystem::perms(0700));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(r.output.find("damaged"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("data folder " + data.string() + " is read-only"), std::string::npos) << r.output;
  Store store;
  ASSERT_EQ(store.open(data.string()), "");
  EXPECT_TRUE(store.find_member("Ana", false, false));
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// Standard error into a file while it lives, so a test can wait for what the server logs.
class StderrTap {
public:
  // Points descriptor 2 at a file and keeps the old one in saved_. This works at the level of the
  // process, so it also catches what the server's threads write. The flush first sends waiting
  // text to where it belongs.
  StderrTap() : path_(fresh_dir("stderr")) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  // Flushes before switching back, so that late text still goes into the file and not to the
  // terminal.
  ~StderrTap() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  // A copy would restore and close the same descriptor a second time.
  StderrTap(const StderrTap&) = delete;
  StderrTap& operator=(const StderrTap&) = delete;
  // Reads the file again and again until the text appears or the time is up, and reports the
  // failure itself together with the log. It searches everything since the tap was made, so an
  // entry written before the call counts too.
  bool shows(const std::string& text, std::chrono::milliseconds timeout = 5s) const {
    for (auto until = std::chrono::steady_clock::now() + timeout;;) {
      std::ifstream in(path_);
      std::ostringstream file;
      file << in.rdbuf();
      const std::string all = file.str();
      if (all.find(text) != std::string::npos) return true;
      // The time is checked after the search, so the file is read at least once even with a
      // timeout of zero.
      if (std::chrono::steady_clock::now() >= until) {
        ADD_FAILURE() << "not logged: " << text << "\nlog:\n" << all;
        return false;
      }
      std::this_thread::yield();
    }
  }

private:
  std::filesystem::path path_;
  int saved_ = -1;
};

// The whole server in this process over loopback.
class LiveTest : public testing::LiveServer {
protected:
  void start(const Clock* clock = nullptr) { LiveServer::start(Settings{}, clock, "live"); }
  static bool ends(WsClient& ws) {
    for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;)
      if (!ws.next(100ms) && ws.closed()) return true;
    return false;
  }
};

TEST_F(LiveTest, RevokedTokensCloseTheMembersSockets) {
  start();
  const json other = session("Oda");
  // Another member's socket is open the whole time. It shows at the end that closing reaches the
  // right member and nobody else.
  auto bystander = greeted(other);
  for (const std::string how : {"logout", "deleteaccount"}) {
    const json rec = session("Lea-" + how);
    const std::string token = rec["token"], id = std::to_string(rec["member-id"].get<std::uint64_t>());
    // Two sockets on one token, since closing just the one used last would leave the other signed
    // in.
    auto first = greeted(rec), second = greeted(rec);
    const auto r = how == "logout"
                       ? http_request(port_, "PATCH", "/affiliate-writer/v3/user/" + id + "/logout", token, "{}")
                       : http_request(port_, "PATCH", "/affiliate-writer/user/deleteaccount", token, "{}");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_TRUE(ends(*first)) << how;
    EXPECT_TRUE(ends(*second)) << how;
    first->send(env("GET_ACTIVE_LOBBIES", {{"playerId", rec["member-id"]}}));
    // A socket that looks closed to the client could still be served, so the test also checks that
    // a message sent on it gets no answer.
    EXPECT_FALSE(first->wait_for("LOBBY_DATA", 300ms)) << how;
    int refused = 0;
    WsClient again;
    // The token itself is dead as well: a new socket is refused with 401 before the upgrade.
    EXPECT_FALSE(again.connect(port_, "/socket", token, &refused));
    EXPECT_EQ(refused, 401);
  }
  bystander->send(env("GET_ACTIVE_LOBBIES", {{"playerId", other["member-id"]}}));
  EXPECT_TRUE(bystander->wait_for("LOBBY_DATA", 5s));
  EXPECT_FALSE(bystander->closed());
}

TEST_F(LiveTest, AMemberKeepsItsNewestSocketsOnly) {
  start();
  const int cap = server_->settings().ws_sockets_per_member;
  ASSERT_GE(cap, 2);
  const json rec = session("Max"), other = session("Ivo");
  auto bystander = greeted(other);
  std::vector<std::unique_ptr<WsClient>> mine;
  // Opens three more than allowed. greeted() returns after the server has answered, so the sockets
  // are opened one after the other and the first three are surely the oldest.
  for (int i = 0; i < cap + 3; ++i) mine.push_back(greeted(rec));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ends(*mine[static_cast<std::size_t>(i)])) << "socket " << i;
  // One introduction reaches each of the member's open sockets once, and only those.
  for (auto& ws : mine) while (ws->next(50ms)) {}
  // Sent after the queues have been emptied, so each PLAYER_CONNECTED counted below comes from
  // this introduction.
  mine.back()->send(env("PLAYER_DETAILS", {{"playerId", rec["member-id"]}}));
  for (int i = 3; i < cap + 3; ++i) {
    auto& ws = *mine[static_cast<std::size_t>(i)];
    EXPECT_TRUE(ws.wait_for("PLAYER_CONNECTED", 5s)) << "socket " << i;
    // A second copy would mean that the member's list holds a socket twice. The wait is short
    // because it normally runs out.
    EXPECT_FALSE(ws.wait_for("PLAYER_CONNECTED", 200ms)) << "socket " << i;
  }
  // The server may drop a closed socket from its count a little later than the client notices, so
  // the count gets up to 5 s to settle.
  for (auto until = std::chrono::steady_clock::now() + 5s;
       server_->socket_count() > static_cast<std::size_t>(cap + 1) && std::chrono::steady_clock::now() < until;)
    std::this_thread::yield();
  // The allowed number plus the bystander. With a limit of 2, five sockets are opened, three are
  // closed, and the count is 3.
  EXPECT_EQ(server_->socket_count(), static_cast<std::size_t>(cap + 1));
  bystander->send(env("GET_ACTIVE_LOBBIES", {{"playerId", other["member-id"]}}));
  EXPECT_TRUE(bystander->wait_for("LOBBY_DATA", 5s));
}

TEST_F(LiveTest, StoreErrorsAreAnsweredAndTheServerGoesOn) {
  ManualClock& clock = clock_;
  start(&clock);
  const json rec = session("Rui");
  const std::string token = rec["token"];
  auto ws = greeted(rec);
  // Another hand breaks the store under the running server.
  auto break_store = [&](const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ + "/varnelo-server.db").c_str(), &db), SQLITE_OK);
    // The server uses the same file, so this connection waits up to 5 s for a lock instead of
    // failing at once.
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    // Success leaves err null, which the message has to allow for, and sqlite3_free() accepts
    // null.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
  };
  // Takes away what the leaderboard, the history and the lobbies need but leaves the tokens, so
  // sign-in still works in this first part.
  break_store("DROP TABLE results; DROP TABLE games; DROP TABLE open_lobbies;");
  StderrTap log;

  auto board = http_request(port_, "GET", "/game-reader/api/leaderboard?type=score", token);
  // A failing query becomes a normal JSON reply with status 500, and the connection is not simply
  // dropped.
  EXPECT_EQ(board.status, 500);
  EXPECT_EQ(board.json()["success"], false);
  ws->send(env("GET_LEADERBOARD_HISTORY", {{"playerId", rec["member-id"]}}));
  auto error = ws->wait_for("ERROR", 5s);
  ASSERT_TRUE(error);
  // The socket gets the same code as an ERROR message and stays open.
  EXPECT_EQ((*error)["code"], 500);

  // The lobby's start is due: the game clock's write fails, and it goes on ticking.
  clock.advance(60'000);
  EXPECT_TRUE(log.shows("game clock failed"));
  // Requests that do not need the missing tables go on working after the clock's failure.
  EXPECT_EQ(http_request(port_, "GET", "/game-reader/api/getGameTools", token).status, 200);
  ws->send(env("GET_ACTIVE_LOBBIES", {{"playerId", rec["member-id"]}}));
  EXPECT_TRUE(ws->wait_for("LOBBY_DATA", 5s));

  // With the sign-in itself failing, requests and upgrades get 500, and the server still runs.
  break_store("DROP TABLE tokens;");
  EXPECT_EQ(http_request(port_, "GET", "/game-reader/api/getGameTools", token).status, 500);
  int refused = 0;
  WsClient late;
  EXPECT_FALSE(late.connect(port_, "/socket", token, &refused));
  // A broken store is answered with 500 and not 401, so a client does not take its good token for
  // a revoked one.
  EXPECT_EQ(refused, 500);
  // The start page needs no sign-in, so it shows that the server is still serving although no
  // token can be checked.
  EXPECT_EQ(http_request(port_, "GET", "/", "").status, 200);
  EXPECT_FALSE(ws->closed());
  // The log is checked at the end because the file keeps everything since the tap was made. Each
  // kind of failure has to leave its own line, or the operator would see a status 500 without a
  // cause.
  EXPECT_TRUE(log.shows("socket message failed"));
  EXPECT_TRUE(log.shows("GET /game-reader/api/getGameTools failed"));
  EXPECT_TRUE(log.shows("socket sign-in failed"));
}

}  // namespace
}  // namespace varnelo::server
