// Question fan-out: N players (1,000 by default) join one lobby of a varnelo-server child
// process and play a game of R questions over WebSockets on loopback. For every question
// the bench takes, at each player, the time from the question's scheduled server time
// (nextQuesTime) to its arrival, and reports the last player's delay per question and the
// spread over all arrivals, with the server's resident memory per open socket.
//
//   server_fanout_bench [--clients N] [--rounds R] [--threads T] [--answer-delay-ms D]
//
// The players join over REST before they open their sockets, so the lobby's join notices
// (one to every waiting player per join) do not swamp the run; questions leave at their
// scheduled time (no lead), and every player answers D ms (300) after its question arrives,
// so that rounds close early and follow each other.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/session_record.hpp"
#include "server/settings.hpp"
#include "server/store.hpp"

extern char** environ;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using nlohmann::json;

std::int64_t unix_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

long rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

struct Child {
  pid_t pid = -1;
  int port = 0;
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int st = 0;
      waitpid(pid, &st, 0);
    }
  }
  bool start(std::vector<std::string> args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
      pid = -1;
      close(fds[0]);
      return false;
    }
    std::string line;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 30'000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);  // the server prints nothing more that matters here
    const auto colon = line.rfind(':');
    if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) return false;
    port = std::atoi(line.c_str() + colon + 1);
    return port > 0;
  }
};

std::string envelope(const std::string& event, const json& data) {
  return json{{"data", data}, {"metaData", nullptr}, {"eventName", event}, {"code", 200}}.dump();
}

struct Shared {
  int port = 0;
  int rounds = 0;
  int answer_delay_ms = 0;
  std::string lobby;
  std::atomic<int> joined{0}, join_failed{0}, connected{0}, greeted{0}, finished{0}, failed{0};
  std::atomic<bool> go_connect{false};
  std::mutex mu;
  std::vector<std::vector<std::int64_t>> delay_us;  // by round
};

struct Player {
  std::uint64_t id = 0;
  std::string token;
};

// The number after "key": in the text (the server writes no spaces), or -1. Cheaper than a
// parse, so that the players' own work adds little to the delays they measure.
std::int64_t number_after(const std::string& text, const std::string& key, std::size_t from = 0) {
  const std::string k = "\"" + key + "\":";
  const auto at = text.find(k, from);
  if (at == std::string::npos) return -1;
  return std::strtoll(text.c_str() + at + k.size(), nullptr, 10);
}

std::string event_name(const std::string& text) {
  static const std::string key = "\"eventName\":\"";
  const auto at = text.find(key);
  if (at == std::string::npos) return {};
  const auto end = text.find('"', at + key.size());
  return end == std::string::npos ? std::string() : text.substr(at + key.size(), end - at - key.size());
}

// The message texts are built outside the coroutine: g++ 12 trips over brace-initialized
// JSON inside one.
std::string join_body(const Player& me, const std::string& lobby) {
  return json{{"objectId", 101}, {"subCategoryId", 11}, {"memberId", me.id}, {"uName", "p" + std::to_string(me.id)},
              {"lobbyId", lobby}, {"lang", "en"}}.dump();
}
std::string details(const Player& me) { return envelope("PLAYER_DETAILS", {{"playerId", me.id}}); }
std::string answer_text(std::int64_t question, const Player& me, const std::string& lobby, int round) {
  return envelope("VERIFY_ANSWER", {{"qusId", question}, {"answer", 0}, {"tool", ""}, {"time", 1.0},
                                    {"lobbyId", lobby}, {"playerId", me.id}, {"getQuestion", true}, {"currentRound", round}});
}

awaitable<void> play(Shared& sh, Player me) {
  auto exec = co_await asio::this_coro::executor;
  const tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(sh.port));
  beast::error_code ec;
  {
    beast::tcp_stream s(exec);
    co_await s.async_connect(ep, asio::redirect_error(use_awaitable, ec));
    http::request<http::string_body> req{http::verb::post, "/game-writer/api/lobby/join", 11};
    req.set(http::field::host, "127.0.0.1");
    req.set("token", me.token);
    req.set(http::field::content_type, "application/json");
    req.body() = join_body(me, sh.lobby);
    req.keep_alive(false);
    req.prepare_payload();
    if (!ec) co_await http::async_write(s, req, asio::redirect_error(use_awaitable, ec));
    beast::flat_buffer buf;
    http::response<http::string_body> res;
    if (!ec) co_await http::async_read(s, buf, res, asio::redirect_error(use_awaitable, ec));
    if (ec || res.result_int() != 200) {
      ++sh.join_failed;
      co_return;
    }
    ++sh.joined;
  }
  asio::steady_timer wait(exec);
  while (!sh.go_connect) {
    wait.expires_after(std::chrono::milliseconds(5));
    co_await wait.async_wait(asio::redirect_error(use_awaitable, ec));
  }
  websocket::stream<beast::tcp_stream> ws(exec);
  co_await beast::get_lowest_layer(ws).async_connect(ep, asio::redirect_error(use_awaitable, ec));
  if (ec) {
    ++sh.failed;
    co_return;
  }
  beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ec);
  ws.set_option(websocket::stream_base::decorator([t = me.token](websocket::request_type& r) { r.set("token", t); }));
  co_await ws.async_handshake("127.0.0.1", "/socket", asio::redirect_error(use_awaitable, ec));
  if (ec) {
    ++sh.failed;
    co_return;
  }
  ++sh.connected;
  ws.text(true);
  const std::string hello = details(me);
  co_await ws.async_write(asio::buffer(hello), asio::redirect_error(use_awaitable, ec));
  bool greeted = false;
  asio::steady_timer pause(exec);
  for (;;) {
    beast::flat_buffer buf;
    co_await ws.async_read(buf, asio::redirect_error(use_awaitable, ec));
    const std::int64_t arrived = unix_us();
    if (ec) {
      ++sh.failed;
      co_return;
    }
    const std::string text = beast::buffers_to_string(buf.data());
    const std::string name = event_name(text);
    if (name == "LOBBY_DATA" && !greeted) {
      greeted = true;
      ++sh.greeted;
    } else if (name == "QUESTION") {
      const int round = static_cast<int>(number_after(text, "currentRound"));
      const std::int64_t due_ms = number_after(text, "nextQuesTime");
      const std::int64_t qid = number_after(text, "id", text.find("\"question1\""));
      if (round >= 0 && round < sh.rounds && due_ms > 0) {
        std::lock_guard lock(sh.mu);
        sh.delay_us[static_cast<std::size_t>(round)].push_back(arrived - due_ms * 1000);
      }
      // A quick player still reads the card first; answering at once would only measure
      // the answers queued behind the question.
      pause.expires_after(std::chrono::milliseconds(sh.answer_delay_ms));
      co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
      const std::string answer = answer_text(qid, me, sh.lobby, round);
      co_await ws.async_write(asio::buffer(answer), asio::redirect_error(use_awaitable, ec));
    } else if (name == "GAME_END" || name == "ELIMINATED") {
      ++sh.finished;
      break;
    }
  }
  co_await ws.async_close(websocket::close_code::normal, asio::redirect_error(use_awaitable, ec));
}

double percentile(std::vector<std::int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = static_cast<std::size_t>(std::min<double>(static_cast<double>(v.size() - 1), p * static_cast<double>(v.size() - 1) + 0.5));
  return static_cast<double>(v[i]) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 1000, rounds = 40, threads = 4, answer_delay_ms = 300;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--clients") clients = std::max(2, std::atoi(argv[i + 1]));
    else if (a == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--threads") threads = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--answer-delay-ms") answer_delay_ms = std::max(0, std::atoi(argv[i + 1]));
  }
  // Two descriptors per player here and one in the server, which inherits the limit.
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  const rlim_t want = static_cast<rlim_t>(clients) * 2 + 256;
  if (lim.rlim_cur < want) {
    lim.rlim_cur = std::min(std::max(want, lim.rlim_cur), lim.rlim_max);
    setrlimit(RLIMIT_NOFILE, &lim);
  }

  // The store's syncs on joins are not what this measures: keep it in memory where there is a tmpfs.
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  const auto dir = base / ("varnelo-fanout-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  struct Cleanup {
    std::filesystem::path d;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(d, ec);
    }
  } cleanup{dir};

  std::vector<Player> players;
  {
    varnelo::server::Store store;
    if (auto err = store.open((dir / "data").string()); !err.empty()) {
      std::fprintf(stderr, "store: %s\n", err.c_str());
      return 1;
    }
    varnelo::server::Settings s;
    for (int i = 0; i < clients; ++i) {
      varnelo::server::SessionOptions opt;
      opt.name = "bench" + std::to_string(i);
      auto rec = varnelo::server::make_session_record(store, s, opt);
      players.push_back({rec["member-id"].get<std::uint64_t>(), rec["token"].get<std::string>()});
    }
  }
  // The lobby's countdown only has to outlast the joins; the game itself runs quickly.
  const json config = {
      {"bots", {{"count", 0}}},
      {"wsMessagesPerSecond", 1000},
      {"threads", 2},
      {"timings",
       {{"lobbyCountdownMs", 10'000 + clients * 15}, {"firstQuestionDelayMs", 1'000}, {"answerMs", 2'000}, {"graceMs", 250},
        {"intermissionMs", 300}, {"questionLeadMs", 0}, {"questionsPerGame", rounds}, {"minPlayers", 2}, {"lives", rounds + 1}}}};
  std::ofstream(dir / "settings.json") << config.dump();

  Child server;
  if (!server.start({VARNELO_SERVER_EXE, "--port", "0", "--data", (dir / "data").string(), "--config",
                     (dir / "settings.json").string()})) {
    std::fprintf(stderr, "could not start %s\n", VARNELO_SERVER_EXE);
    return 1;
  }

  Shared sh;
  sh.port = server.port;
  sh.rounds = rounds;
  sh.answer_delay_ms = answer_delay_ms;
  sh.delay_us.resize(static_cast<std::size_t>(rounds));
  {
    // The current lobby, from the lobby data a first socket gets.
    asio::io_context ioc;
    websocket::stream<beast::tcp_stream> ws(ioc);
    beast::get_lowest_layer(ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(sh.port)));
    ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& r) { r.set("token", players[0].token); }));
    ws.handshake("127.0.0.1", "/socket");
    ws.write(asio::buffer(envelope("PLAYER_DETAILS", {{"playerId", players[0].id}})));
    for (int i = 0; i < 4 && sh.lobby.empty(); ++i) {
      beast::flat_buffer buf;
      ws.read(buf);
      const json j = json::parse(beast::buffers_to_string(buf.data()), nullptr, false);
      if (j.is_object() && j.value("eventName", "") == "LOBBY_DATA") sh.lobby = j["data"]["lobbyData"][0]["lobbyId"];
    }
    beast::error_code ec;
    ws.close(websocket::close_code::normal, ec);
  }
  if (sh.lobby.empty()) {
    std::fprintf(stderr, "no lobby data\n");
    return 1;
  }

  asio::io_context ioc;
  for (const auto& p : players) asio::co_spawn(asio::make_strand(ioc), play(sh, p), asio::detached);
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back([&ioc] { ioc.run(); });

  const auto t0 = std::chrono::steady_clock::now();
  auto elapsed_s = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
  const double limit_s = 60.0 + clients * 0.05 + rounds * 5.0;  // the whole run stops by itself
  auto wait_until = [&](auto done) {
    while (!done() && elapsed_s() < limit_s) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
  };
  bool ok = wait_until([&] { return sh.joined + sh.join_failed >= clients; });
  const double join_s = elapsed_s();
  const long rss_before = rss_kib(server.pid);
  sh.go_connect = true;
  ok = ok && wait_until([&] { return sh.greeted + sh.failed >= clients; });
  const double connect_s = elapsed_s() - join_s;
  const long rss_after = rss_kib(server.pid);
  ok = ok && wait_until([&] { return sh.finished + sh.failed >= clients; });
  const long rss_game = rss_kib(server.pid);
  if (!ok) std::fprintf(stderr, "stopped at the time limit (%.0f s)\n", limit_s);
  ioc.stop();
  for (auto& t : pool) t.join();

  std::vector<std::int64_t> last, all;
  int complete_rounds = 0;
  for (const auto& r : sh.delay_us) {
    if (r.empty()) continue;
    all.insert(all.end(), r.begin(), r.end());
    last.push_back(*std::max_element(r.begin(), r.end()));
    complete_rounds += static_cast<int>(r.size()) == sh.joined.load() ? 1 : 0;
  }
  std::printf("players %d (joined %d, join failures %d, socket failures %d), rounds %d (%d reached every player)\n", clients,
              sh.joined.load(), sh.join_failed.load(), sh.failed.load(), rounds, complete_rounds);
  std::printf("joins %.2f s, sockets opened and greeted %.2f s\n", join_s, connect_s);
  std::printf("last player per question: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", percentile(last, 0.5),
              percentile(last, 0.99), percentile(last, 1.0));
  std::printf("every arrival (%zu): p50 %.2f ms, p99 %.2f ms\n", all.size(), percentile(all, 0.5), percentile(all, 0.99));
  const int open = std::max(1, sh.connected.load());
  std::printf("server RSS: %ld KiB before sockets, %ld KiB with %d sockets, %ld KiB after the game; %.1f KiB per connection\n",
              rss_before, rss_after, open, rss_game, static_cast<double>(rss_after - rss_before) / open);
  return ok && sh.failed == 0 ? 0 : 1;
}
