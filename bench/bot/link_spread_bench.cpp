// A whole-process benchmark of fairness over real links: the reference server and N headless bot
// clients (default 60) in one game, a third of them on each of three relayed links (10, 50 and
// 150 ms each way, +-10 ms jitter). Each client logs the machine time at which its frame showed
// each card; for each card this takes the spread across all clients (latest minus earliest) and
// each client's distance from the card's median, and reports them (p50, p99, max) for a game with
// the server clock's link correction off and then for one with it on.
// Usage: link_spread_bench [--clients N]. Ends with status 0 when, with the correction on, the
// p99 spread is within one frame plus the jitter.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "server/server_process.hpp"
#include "support/client_process.hpp"
#include "support/tcp_relay.hpp"
#include "support/temp_folder.hpp"

namespace {

using namespace std::chrono_literals;

constexpr double kFrameMs = 1000.0 / 60;
constexpr double kJitterMs = 10;
constexpr int kLinksMs[] = {10, 50, 150};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// The session record with every address of the server's port pointed at the relay's.
std::string Via(std::string record, int serverPort, int relayPort) {
  const std::string from = "127.0.0.1:" + std::to_string(serverPort), to = "127.0.0.1:" + std::to_string(relayPort);
  for (auto at = record.find(from); at != std::string::npos; at = record.find(from, at + to.size()))
    record.replace(at, from.size(), to);
  return record;
}

struct Result {
  int clients = 0, failed = 0, cards = 0;
  std::vector<double> spread, distance;
  double linkMeanMs[3] = {0, 0, 0};  // each link's mean distance from the cards' medians
  std::vector<std::string> links;    // the bots' link lines, one per client
};

Result Play(bool correction, int clients, int serverPort, const std::string& data, const std::string& config,
            std::vector<std::unique_ptr<test_support::TcpRelay>>& relays, int round) {
  ::setenv("VARNELO_CLOCK_CORRECTION", correction ? "1" : "0", 1);
  std::vector<std::unique_ptr<test_support::ClientProcess>> running;
  std::vector<int> linkOf;
  for (int i = 0; i < clients; ++i) {
    const int link = i % 3;
    const std::string name = "spread" + std::to_string(round) + "_" + std::to_string(i);
    const std::string record =
        test_support::command_output({VARNELO_SERVER_BIN, "session", "--name", name, "--port",
                                      std::to_string(serverPort), "--data", data, "--config", config});
    running.push_back(std::make_unique<test_support::ClientProcess>(
        Via(record, serverPort, relays[static_cast<std::size_t>(link)]->port()),
        std::vector<std::string>{"--bot", "random", "--seed", std::to_string(i + 1), "--verbose"}));
    linkOf.push_back(link);
  }
  ::unsetenv("VARNELO_CLOCK_CORRECTION");

  static const std::regex game(R"(^bot: game over lobby=(\S+) )");
  static const std::regex card(R"(^card: question=(\d+) .* machine=([\d.]+)$)");
  Result r;
  std::map<std::string, int> lobbies;
  std::vector<std::string> lobbyOf(running.size());
  for (std::size_t i = 0; i < running.size(); ++i) {
    const auto status = running[i]->wait(300s);
    if (!status || *status != 0) {
      ++r.failed;
      if (!status) running[i]->kill();
      continue;
    }
    for (const auto& line : running[i]->lines("bot: game over")) {
      std::smatch m;
      if (std::regex_search(line, m, game)) lobbyOf[i] = m[1];
    }
    ++lobbies[lobbyOf[i]];
  }
  std::string main;
  for (const auto& [id, n] : lobbies)
    if (!id.empty() && (main.empty() || n > lobbies[main])) main = id;

  // question -> (client, machine time)
  std::map<int, std::vector<std::pair<std::size_t, double>>> shown;
  for (std::size_t i = 0; i < running.size(); ++i) {
    if (lobbyOf[i].empty() || lobbyOf[i] != main) continue;
    ++r.clients;
    for (const auto& line : running[i]->lines("card: ")) {
      std::smatch m;
      if (std::regex_match(line, m, card)) shown[std::stoi(m[1])].emplace_back(i, std::stod(m[2]));
    }
    for (const auto& line : running[i]->lines("bot: link ")) r.links.push_back(line);
  }
  double linkSum[3] = {0, 0, 0};
  int linkCount[3] = {0, 0, 0};
  for (const auto& [question, times] : shown) {
    if (times.size() < 2) continue;
    ++r.cards;
    std::vector<double> t;
    for (const auto& [client, at] : times) t.push_back(at);
    const double median = Percentile(t, 0.5);
    r.spread.push_back(*std::max_element(t.begin(), t.end()) - *std::min_element(t.begin(), t.end()));
    for (const auto& [client, at] : times) {
      r.distance.push_back(std::abs(at - median));
      linkSum[linkOf[client]] += at - median;
      ++linkCount[linkOf[client]];
    }
  }
  for (int l = 0; l < 3; ++l) r.linkMeanMs[l] = linkCount[l] ? linkSum[l] / linkCount[l] : 0;
  return r;
}

void Report(const char* name, const Result& r) {
  std::printf("correction %s: %d clients in the game (%d failed), %d cards\n", name, r.clients, r.failed, r.cards);
  std::printf("  spread of a card across all clients: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
              Percentile(r.spread, 0.5), Percentile(r.spread, 0.99), Percentile(r.spread, 1.0));
  std::printf("  a client from the card's median: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", Percentile(r.distance, 0.5),
              Percentile(r.distance, 0.99), Percentile(r.distance, 1.0));
  std::printf("  mean from the median by link: 10 ms %+.1f, 50 ms %+.1f, 150 ms %+.1f\n", r.linkMeanMs[0],
              r.linkMeanMs[1], r.linkMeanMs[2]);
  if (!r.links.empty()) std::printf("  one client's figures: %s\n", r.links.back().c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 60;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--clients") clients = std::max(3, std::atoi(argv[++i]));

  // The fast profile with a lobby open long enough for every client to start and join over the
  // slowest link, lives enough that nobody is out before the last card, and cards sent a second
  // ahead of their time as in the normal profile (the fast one's 100 ms is less than the slowest
  // link, whose clients would then see every card late whatever their clock said).
  test_support::TempFolder folder{"varnelo-spread-bench"};
  const std::string config = (folder.path() / "settings.json").string();
  std::ofstream(config)
      << R"({"profile": "fast", "timings": {"lobbyCountdownMs": )" << 25'000 + clients * 300
      << R"(, "lobbyGapMs": 5000, "firstQuestionDelayMs": 3000, "questionLeadMs": 1000, "questionsPerGame": 8, "lives": 9}})";
  const std::string data = (folder.path() / "server").string();
  varnelo::server::testing::ServerProcess server;
  const int port = server.start({VARNELO_SERVER_BIN, "--port", "0", "--data", data, "--config", config});
  if (port <= 0) {
    std::fprintf(stderr, "link_spread_bench: the server did not start: %s\n", server.error().c_str());
    return 1;
  }
  std::vector<std::unique_ptr<test_support::TcpRelay>> relays;
  for (int ms : kLinksMs) {
    relays.push_back(std::make_unique<test_support::TcpRelay>(port));
    const test_support::TcpRelay::Delay d{std::chrono::milliseconds(ms), std::chrono::milliseconds(10)};
    relays.back()->set_delay(d, d);
  }
  std::printf("server on port %d; %d clients a game over links of 10, 50 and 150 ms each way (+-%.0f ms)\n", port,
              clients, kJitterMs);
  std::fflush(stdout);

  const Result off = Play(false, clients, port, data, config, relays, 0);
  Report("off", off);
  const Result on = Play(true, clients, port, data, config, relays, 1);
  Report("on", on);

  const double goal = kFrameMs + kJitterMs;
  const bool ok = !on.spread.empty() && Percentile(on.spread, 0.99) <= goal;
  std::printf("goal with the correction on, p99 spread <= %.1f ms (a frame plus the jitter): %s\n", goal,
              ok ? "met" : "missed");
  return ok ? 0 : 1;
}
