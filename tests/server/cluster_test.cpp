// The server as a cluster on this machine (NATS, PostgreSQL, two coordinators, two gateways and
// HAProxy in front, started by the cluster script copied into the build), with whole client
// processes playing through the front port: a gateway killed mid-game, a coordinator killed
// between games, and every result in PostgreSQL once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "server/pg_store.hpp"
#include "support/client_process.hpp"
#include "support/net_support.hpp"
#include "support/temp_folder.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::ClientProcess;

struct Ran {
  int status = -1;
  std::string out;
};

Ran run(const std::string& command) {
  Ran r;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string shell_word(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int free_port() {
  // Bound to port 0 and closed: the kernel does not hand the same port out again at once.
  return test_support::closed_port();
}

struct Played {
  std::string lobby;
  int rank = 0;
};

std::vector<Played> games_of(const ClientProcess& c) {
  static const std::regex line(R"(^bot: game over lobby=(\S+) rank=(-?\d+) .*$)");
  std::vector<Played> out;
  for (const auto& l : c.lines("bot: game over")) {
    std::smatch m;
    if (std::regex_match(l, m, line)) out.push_back({m[1], std::stoi(m[2])});
  }
  return out;
}

class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ClientProcess::available()) GTEST_SKIP() << "no client or server program in this build";
    ::chmod(folder_.path().c_str(), 0755);  // PostgreSQL runs as nobody when the test is root
    dir_ = (folder_.path() / "cluster").string();
    const std::string config = (folder_.path() / "settings.json").string();
    {
      std::FILE* f = std::fopen(config.c_str(), "w");
      ASSERT_NE(f, nullptr);
      // Rounds of 2 s and lives to spare, so that a reconnection costs a round, not the game;
      // lobbies long enough for the clients to reach them through their screens.
      std::fputs(R"({"profile": "fast", "timings": {"answerMs": 2000, "lives": 9, "questionsPerGame": 5,)"
                 R"( "lobbyCountdownMs": 10000, "lobbyGapMs": 8000}})",
                 f);
      std::fclose(f);
    }
    // A port found free can be taken by another test's socket before the cluster binds it; the
    // script then stops what it started, and another set of ports is tried.
    Ran started;
    for (int attempt = 0; attempt < 3; ++attempt) {
      front_ = free_port();
      env_ = "VARNELO_CLUSTER_DIR=" + shell_word(dir_) + " VARNELO_SERVER_BIN=" + shell_word(VARNELO_SERVER_BIN) +
             " VARNELO_CLUSTER_PORT=" + std::to_string(front_) + " VARNELO_CLUSTER_GATEWAY_PORTS=" +
             shell_word(std::to_string(gateways_[0] = free_port()) + " " + std::to_string(gateways_[1] = free_port())) +
             " VARNELO_CLUSTER_NATS_PORT=" + std::to_string(free_port()) +
             " VARNELO_CLUSTER_NATS_MONITOR_PORT=" + std::to_string(free_port()) + " VARNELO_CLUSTER_LEASE_MS=1500 ";
      started = script("start -- --config " + shell_word(config));
      started_ = true;
      if (started.status == 0 || started.status == 3 || started.out.find("in use") == std::string::npos) break;
    }
    if (started.status == 3) GTEST_SKIP() << "no cluster here: " << started.out;
    ASSERT_EQ(started.status, 0) << started.out;
  }
  void TearDown() override {
    // Every process the script started goes, whatever the test did.
    if (started_) script("stop");
  }

  Ran script(const std::string& args) { return run(env_ + shell_word(VARNELO_CLUSTER_SCRIPT) + " " + args); }
  std::string sql(const std::string& query) {
    Ran r = script("psql -Atc " + shell_word(query));
    EXPECT_EQ(r.status, 0) << r.out;
    while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
  }
  // A member signed in through the front, and its id.
  std::pair<std::string, std::uint64_t> session(const std::string& name) {
    const Ran r = script("session " + name);
    EXPECT_EQ(r.status, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out, nullptr, false);
    if (!j.is_object()) return {"", 0};
    return {r.out, j["member-id"].get<std::uint64_t>()};
  }
  std::string log(const std::string& name) {
    return run("cat " + shell_word(dir_ + "/" + name + ".log")).out;
  }
  // Connections open to a gateway's port (the balancer's to it: in mid-game, the players' sockets).
  static int established(int port) {
    std::FILE* f = std::fopen("/proc/net/tcp", "r");
    if (!f) return 0;
    char line[512];
    int n = 0;
    while (std::fgets(line, sizeof line, f)) {
      unsigned local_port = 0, state = 0;
      if (std::sscanf(line, " %*d: %*8X:%X %*8X:%*X %X", &local_port, &state) == 2 &&
          static_cast<int>(local_port) == port && state == 1)
        ++n;
    }
    std::fclose(f);
    return n;
  }
  // Result rows of a member in the game played in lobby.
  int results(const std::string& lobby, std::uint64_t member) {
    return std::stoi(sql("SELECT count(*) FROM results r JOIN games g USING (game_no) WHERE g.lobby_id='" + lobby +
                         "' AND r.member_id=" + std::to_string(member)));
  }

  test_support::TempFolder folder_{"varnelo-cluster-test"};
  std::string dir_, env_;
  int front_ = 0;
  int gateways_[2] = {0, 0};
  bool started_ = false;
};

TEST_F(ClusterTest, GatewayKilledMidGameThenCoordinatorBetweenGamesEveryResultStoredOnce) {
  // A game over both gateways; the first gateway dies in the middle of it.
  std::vector<std::pair<std::string, std::uint64_t>> members;
  std::vector<std::unique_ptr<ClientProcess>> clients;
  for (int i = 1; i <= 4; ++i) {
    members.push_back(session("Crowd" + std::to_string(i)));
    ASSERT_FALSE(members.back().first.empty());
    clients.push_back(std::make_unique<ClientProcess>(members.back().first, std::vector<std::string>{"--bot", "true"}));
  }
  bool midway = false;
  for (auto until = std::chrono::steady_clock::now() + 90s; !midway && std::chrono::steady_clock::now() < until;) {
    for (auto& c : clients) midway = midway || !c->lines("bot: round 2 answer").empty();
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(midway) << clients[0]->output() << log("g1") << log("c1") << log("c2");
  // The balancer gives each socket the gateway with fewer connections, but a loaded machine can
  // put them all on one: the gateway that dies is one that holds players.
  const int on1 = established(gateways_[0]), on2 = established(gateways_[1]);
  ASSERT_GT(on1 + on2, 0) << "no player's socket on either gateway";
  const Ran killed = script(on1 >= on2 ? "kill g1" : "kill g2");
  ASSERT_EQ(killed.status, 0) << killed.out;

  std::set<std::string> lobbies;
  int reconnected = 0;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    auto& c = *clients[i];
    ASSERT_EQ(c.wait(90s), 0) << c.output();
    // One game each, joined once and played to its end, whichever gateway the socket was on.
    EXPECT_EQ(c.lines("bot: waiting in lobby").size(), 1u) << c.output();
    const auto games = games_of(c);
    ASSERT_EQ(games.size(), 1u) << c.output();
    EXPECT_GT(games[0].rank, 0);
    lobbies.insert(games[0].lobby);
    reconnected += c.lines("bot: reconnected").empty() ? 0 : 1;
    EXPECT_EQ(results(games[0].lobby, members[i].second), 1) << games[0].lobby;
  }
  EXPECT_EQ(lobbies.size(), 1u) << "all in the one game";
  // The killed gateway had players, and they came back.
  EXPECT_GE(reconnected, 1);

  // Between games the coordinator owning the schedule dies; the other takes the next game.
  const std::string owner = sql("SELECT owner FROM leases WHERE name='schedule'");
  ASSERT_TRUE(owner == "c1" || owner == "c2") << owner;
  const std::string other = owner == "c1" ? "c2" : "c1";
  ASSERT_EQ(script("kill " + owner).status, 0);
  std::vector<std::pair<std::string, std::uint64_t>> next;
  std::vector<std::unique_ptr<ClientProcess>> second;
  for (int i = 1; i <= 2; ++i) {
    next.push_back(session("Later" + std::to_string(i)));
    second.push_back(std::make_unique<ClientProcess>(next.back().first, std::vector<std::string>{"--bot", "true"}));
  }
  for (std::size_t i = 0; i < second.size(); ++i) {
    auto& c = *second[i];
    ASSERT_EQ(c.wait(120s), 0) << c.output() << log(other);
    const auto games = games_of(c);
    ASSERT_EQ(games.size(), 1u) << c.output();
    EXPECT_EQ(lobbies.count(games[0].lobby), 0u) << "a new game";
    EXPECT_EQ(results(games[0].lobby, next[i].second), 1) << games[0].lobby;
  }
  EXPECT_EQ(sql("SELECT owner FROM leases WHERE name='schedule'"), other);
  EXPECT_NE(log(other).find("owns the game schedule"), std::string::npos) << log(other);
  // No game stored twice, and none left half-begun.
  EXPECT_EQ(sql("SELECT count(*) FROM (SELECT lobby_id FROM games GROUP BY lobby_id HAVING count(*) > 1) d"), "0");
}

// A game's start reads every player's tool slots and its end every player's most played club,
// each in one lookup for all of them: they give what the one-member lookups give, with the ids
// going in more than one chunk, and leave out whoever has nothing.
TEST_F(ClusterTest, ManyMembersLookupsOfSlotsAndClubsMatchTheOneMemberLookups) {
  varnelo::server::PgStore store;
  ASSERT_EQ(store.open_pg("host=" + dir_ + "/pg/sock dbname=varnelo user=varnelo", 1), "");
  const auto a = store.create_member("ManyA", "FREE", false, false, false, "DE", 50, 3).id;
  const auto b = store.create_member("ManyB", "FREE", false, false, false, "DE", 50, 3).id;
  const auto idle = store.create_member("ManyC", "FREE", false, false, false, "DE", 50, 3).id;
  // a: club 102 twice, 104 once; b: 102 and 104 once each, 104 the later, which wins the tie.
  const std::pair<int, int> games[] = {{102, 102}, {102, 104}, {104, -1}};
  for (std::size_t g = 0; g < std::size(games); ++g) {
    varnelo::server::GameRecord rec;
    rec.lobby_id = "many-" + std::to_string(g);
    rec.start_ms = 1'000 * static_cast<std::int64_t>(g);
    rec.end_ms = rec.start_ms + 500;
    rec.results.push_back({a, "ManyA", "", 1, 5, 3, 2, 0, 400, games[g].first, 11, 101});
    if (games[g].second > 0) rec.results.push_back({b, "ManyB", "", 2, 4, 3, 1, 0, 400, games[g].second, 11, 101});
    store.record_game(rec);
  }
  store.set_slots(a, {{{5'000, -1}, {}, {7'000}}});
  store.set_slots(idle, {{{}, {}, {}}});

  // a in the first chunk, b and the idle member past it, among ids nobody has.
  std::vector<std::uint64_t> ids{a};
  for (std::uint64_t n = 0; n < 5'000; ++n) ids.push_back(900'000'000 + n);
  ids.push_back(b);
  ids.push_back(idle);

  const auto clubs = store.most_played_clubs(ids);
  EXPECT_EQ(clubs, (std::map<std::uint64_t, int>{{a, 102}, {b, 104}}));
  for (auto id : {a, b}) EXPECT_EQ(clubs.at(id), store.most_played_club(id)) << id;
  EXPECT_EQ(store.most_played_club(idle), 0);

  const auto slots = store.slots_of(ids);
  EXPECT_EQ(slots.count(idle), 0u);
  for (auto id : {a, b, idle}) {
    const auto it = slots.find(id);
    EXPECT_EQ(it == slots.end() ? varnelo::server::ToolSlots{} : it->second, store.slots(id)) << id;
  }
  EXPECT_EQ(slots.at(a), (varnelo::server::ToolSlots{{{5'000, -1}, {}, {7'000}}}));
}

}  // namespace
