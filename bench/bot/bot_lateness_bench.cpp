// A whole-process benchmark: the reference server and N headless bot clients (default 50) in
// one game. Each client logs one line per card with its display time and the server time of
// the frame that showed it; this reads them all and reports how late cards appeared (p50, p99,
// max over all cards of all clients in the game), and each client's CPU time and peak memory.
// Usage: bot_lateness_bench [--clients N]. Ends with status 0 when p99 is at most 2 ms (the
// clients' loops wake for a card's display time).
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
#include "support/temp_folder.hpp"

namespace {

using namespace std::chrono_literals;

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 50;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--clients") clients = std::max(1, std::atoi(argv[++i]));

  // The fast profile, with a lobby open long enough for every client to start and join, and a
  // start countdown that covers the first card as the default one does.
  test_support::TempFolder folder{"varnelo-bot-bench"};
  const std::string config = (folder.path() / "settings.json").string();
  std::ofstream(config) << R"({"profile": "fast", "timings": {"lobbyCountdownMs": )" << 20'000 + clients * 300
                        << R"(, "lobbyGapMs": 8000, "firstQuestionDelayMs": 3000, "questionsPerGame": 8, "lives": 9}})";
  const std::string data = (folder.path() / "server").string();
  varnelo::server::testing::ServerProcess server;
  const int port = server.start({VARNELO_SERVER_BIN, "--port", "0", "--data", data, "--config", config});
  if (port <= 0) {
    std::fprintf(stderr, "bot_lateness_bench: the server did not start: %s\n", server.error().c_str());
    return 1;
  }
  std::printf("server on port %d; starting %d clients\n", port, clients);
  std::fflush(stdout);

  std::vector<std::unique_ptr<test_support::ClientProcess>> running;
  for (int i = 0; i < clients; ++i) {
    const std::string record = test_support::command_output({VARNELO_SERVER_BIN, "session", "--name",
                                                             "bench" + std::to_string(i), "--port",
                                                             std::to_string(port), "--data", data, "--config", config});
    running.push_back(std::make_unique<test_support::ClientProcess>(
        record, std::vector<std::string>{"--bot", "random", "--seed", std::to_string(i + 1), "--verbose"}));
  }

  static const std::regex game(R"(^bot: game over lobby=(\S+) )");
  static const std::regex card(R"(late_ms=(-?[\d.]+))");
  std::map<std::string, int> lobbies;
  std::vector<std::string> lobbyOf(running.size());
  int failed = 0;
  for (std::size_t i = 0; i < running.size(); ++i) {
    const auto status = running[i]->wait(240s);
    if (!status || *status != 0) {
      ++failed;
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
    if (main.empty() || n > lobbies[main]) main = id;

  std::vector<double> late, cpu, peak;
  for (std::size_t i = 0; i < running.size(); ++i) {
    if (lobbyOf[i].empty() || lobbyOf[i] != main) continue;
    for (const auto& line : running[i]->lines("card: ")) {
      std::smatch m;
      if (std::regex_search(line, m, card)) late.push_back(std::stod(m[1]));
    }
    cpu.push_back(running[i]->cpu_seconds());
    peak.push_back(static_cast<double>(running[i]->peak_kib()));
  }
  const double p50 = Percentile(late, 0.5), p99 = Percentile(late, 0.99), worst = Percentile(late, 1.0);
  auto mean = [](const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
  };
  std::printf("clients in the game: %zu of %d (%d failed, %zu lobbies)\n", cpu.size(), clients, failed, lobbies.size());
  std::printf("cards: %zu; lateness on the server clock: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", late.size(), p50,
              p99, worst);
  std::printf("per client: CPU %.2f s mean, %.2f s max; peak memory %.0f KiB mean, %.0f KiB max\n", mean(cpu),
              Percentile(cpu, 1.0), mean(peak), Percentile(peak, 1.0));
  const bool ok = !late.empty() && p99 <= 2.0;
  std::printf("goal p99 <= 2 ms: %s\n", ok ? "met" : "missed");
  return ok ? 0 : 1;
}
