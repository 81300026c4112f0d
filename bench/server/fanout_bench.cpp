// A battle royale lobby filling up and playing: N players (1,000 by default) open their
// WebSockets to a varnelo-server child process on loopback, join its lobby over REST while
// they are connected (so every push about recent joins reaches them, as in a real lobby),
// and play a game of R questions. It reports the joins per second and how long each took to
// be answered, how late each question reached the last player (from its scheduled server
// time, nextQuesTime), and the server's resident memory per open socket.
//
//   server_fanout_bench [--clients N] [--rounds R] [--threads T] [--server-threads S]
//                       [--answer-delay-ms D] [--in-flight C] [--countdown-ms MS] [--server PROGRAM]
//                       [--store-dir DIR]
//
// At most C sockets are being opened and C joins are on their way at any time (64), as a
// crowd of separate devices would send them; questions leave at their scheduled time (no
// lead), and every player answers D ms (300) after its question arrives, so that rounds
// close early and follow each other. The bench raises its open-file limit (the server
// inherits it) as far as the hard limit allows, and plays with fewer players when that is
// not enough.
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

#include "bench/support/process_stats.hpp"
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
using bench_support::rss_kib;

std::int64_t unix_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}


struct Child {
  pid_t pid = -1;
  int port = 0;
  int out = -1;  // kept open: a server that prints more must not die of a closed pipe
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int st = 0;
      waitpid(pid, &st, 0);
    }
    if (out >= 0) close(out);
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
    out = fds[0];  // the server prints nothing more that matters here
    const auto colon = line.rfind(':');
    if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) return false;
    port = std::atoi(line.c_str() + colon + 1);
    return port > 0;
  }
};

std::string envelope(const std::string& event, const json& data) {
  return json{{"data", data}, {"metaData", nullptr}, {"eventName", event}, {"code", 200}}.dump();
}

struct Player {
  std::uint64_t id = 0;
  std::string token;
};

struct Shared {
  int port = 0;
  int rounds = 0;
  int answer_delay_ms = 0;
  std::string lobby;
  std::vector<Player> players;
  std::atomic<std::size_t> next_open{0}, next_join{0};
  std::atomic<int> joined{0}, join_failed{0}, connected{0}, greeted{0}, finished{0}, failed{0}, openers{0}, joiners{0};
  std::atomic<long> recent_pushes{0}, lobby_joined{0};
  std::mutex mu;
  std::vector<std::vector<std::int64_t>> delay_us;  // by round
  std::vector<std::int64_t> due_ms;                 // each round's display time
  std::vector<std::int64_t> join_us;                // how long each join took to be answered
  std::string first_join_error;
};

using Ws = websocket::stream<beast::tcp_stream>;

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

// One player's socket from its greeting to the end of its game.
awaitable<void> play(Shared& sh, std::shared_ptr<Ws> ws, Player me) {
  beast::error_code ec;
  asio::steady_timer pause(co_await asio::this_coro::executor);
  for (;;) {
    beast::flat_buffer buf;
    co_await ws->async_read(buf, asio::redirect_error(use_awaitable, ec));
    const std::int64_t arrived = unix_us();
    if (ec) {
      ++sh.failed;
      co_return;
    }
    const std::string text = beast::buffers_to_string(buf.data());
    const std::string name = event_name(text);
    if (name == "RECENT_JOINED") {
      ++sh.recent_pushes;
    } else if (name == "LOBBY_JOINED") {
      ++sh.lobby_joined;
    } else if (name == "QUESTION") {
      const int round = static_cast<int>(number_after(text, "currentRound"));
      const std::int64_t due_ms = number_after(text, "nextQuesTime");
      const std::int64_t qid = number_after(text, "id", text.find("\"question1\""));
      if (round >= 0 && round < sh.rounds && due_ms > 0) {
        std::lock_guard lock(sh.mu);
        sh.delay_us[static_cast<std::size_t>(round)].push_back(arrived - due_ms * 1000);
        sh.due_ms[static_cast<std::size_t>(round)] = due_ms;
      }
      // A quick player still reads the card first; answering at once would only measure
      // the answers queued behind the question.
      pause.expires_after(std::chrono::milliseconds(sh.answer_delay_ms));
      co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
      const std::string answer = answer_text(qid, me, sh.lobby, round);
      co_await ws->async_write(asio::buffer(answer), asio::redirect_error(use_awaitable, ec));
    } else if (name == "GAME_END" || name == "ELIMINATED") {
      ++sh.finished;
      break;
    }
  }
  co_await ws->async_close(websocket::close_code::normal, asio::redirect_error(use_awaitable, ec));
}

// Opens sockets one after another and greets the server on each, then hands the socket to
// its player.
awaitable<void> open_sockets(Shared& sh) {
  auto exec = co_await asio::this_coro::executor;
  const tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(sh.port));
  for (std::size_t i; (i = sh.next_open++) < sh.players.size();) {
    const Player& me = sh.players[i];
    beast::error_code ec;
    auto ws = std::make_shared<Ws>(exec);
    co_await beast::get_lowest_layer(*ws).async_connect(ep, asio::redirect_error(use_awaitable, ec));
    if (!ec) beast::get_lowest_layer(*ws).socket().set_option(tcp::no_delay(true), ec);
    ws->set_option(websocket::stream_base::decorator([t = me.token](websocket::request_type& r) { r.set("token", t); }));
    if (!ec) co_await ws->async_handshake("127.0.0.1", "/socket", asio::redirect_error(use_awaitable, ec));
    if (ec) {
      ++sh.failed;
      continue;
    }
    ++sh.connected;
    ws->text(true);
    const std::string hello = details(me);
    co_await ws->async_write(asio::buffer(hello), asio::redirect_error(use_awaitable, ec));
    while (!ec) {
      beast::flat_buffer buf;
      co_await ws->async_read(buf, asio::redirect_error(use_awaitable, ec));
      if (!ec && event_name(beast::buffers_to_string(buf.data())) == "LOBBY_DATA") break;
    }
    if (ec) {
      ++sh.failed;
      continue;
    }
    ++sh.greeted;
    asio::co_spawn(exec, play(sh, ws, me), asio::detached);
  }
  ++sh.openers;
}

// Joins players one after another, each over a connection of its own as a device would.
awaitable<void> join_players(Shared& sh) {
  auto exec = co_await asio::this_coro::executor;
  const tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(sh.port));
  for (std::size_t i; (i = sh.next_join++) < sh.players.size();) {
    const Player& me = sh.players[i];
    const auto t0 = std::chrono::steady_clock::now();
    beast::error_code ec;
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
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    std::lock_guard lock(sh.mu);
    if (ec || res.result_int() != 200) {
      ++sh.join_failed;
      if (sh.first_join_error.empty()) sh.first_join_error = ec ? ec.message() : res.body();
      continue;
    }
    ++sh.joined;
    sh.join_us.push_back(took);
  }
  ++sh.joiners;
}

double percentile(std::vector<std::int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = static_cast<std::size_t>(std::min<double>(static_cast<double>(v.size() - 1), p * static_cast<double>(v.size() - 1) + 0.5));
  return static_cast<double>(v[i]) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 1000, rounds = 40, threads = 4, server_threads = 2, answer_delay_ms = 300, in_flight = 64;
  std::int64_t countdown_ms = -1;
  std::string server_exe = VARNELO_SERVER_EXE;  // another build, or a wrapper such as a profiler, to compare
  std::string store_dir;  // a folder on a disk, to count the syncs of the joins' group commits in
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--clients") clients = std::max(2, std::atoi(argv[i + 1]));
    else if (a == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--threads") threads = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--server-threads") server_threads = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--answer-delay-ms") answer_delay_ms = std::max(0, std::atoi(argv[i + 1]));
    else if (a == "--in-flight") in_flight = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--countdown-ms") countdown_ms = std::max(1000, std::atoi(argv[i + 1]));
    else if (a == "--server") server_exe = argv[i + 1];
    else if (a == "--store-dir") store_dir = argv[i + 1];
  }
  // Each side holds a descriptor per player's socket and one per join in flight; the server
  // inherits this process's limit.
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  const rlim_t spare = 256 + static_cast<rlim_t>(in_flight) * 2;
  const rlim_t want = static_cast<rlim_t>(clients) + spare;
  if (lim.rlim_cur < want) {
    const rlim_t before = lim.rlim_cur;
    lim.rlim_cur = std::min(want, lim.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &lim) != 0) getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur > before)
      std::printf("open files: limit raised from %llu to %llu (hard limit %llu)\n", static_cast<unsigned long long>(before),
                  static_cast<unsigned long long>(lim.rlim_cur), static_cast<unsigned long long>(lim.rlim_max));
  }
  if (lim.rlim_cur < want) {
    const int fit = lim.rlim_cur > spare ? static_cast<int>(lim.rlim_cur - spare) : 0;
    std::printf("open files: the limit of %llu (hard limit %llu) is too low for %d players; playing with %d\n",
                static_cast<unsigned long long>(lim.rlim_cur), static_cast<unsigned long long>(lim.rlim_max), clients, fit);
    clients = fit;
    if (clients < 2) return 1;
  }
  if (countdown_ms < 0) countdown_ms = 10'000 + clients * 2;  // the sockets and joins fit well inside

  // Unless asked otherwise the store's syncs are not what this measures: it is kept in memory
  // where there is a tmpfs.
  const std::filesystem::path base = !store_dir.empty()                          ? std::filesystem::path(store_dir)
                                     : std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                                 : std::filesystem::temp_directory_path();
  const auto dir = base / ("varnelo-fanout-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  struct Cleanup {
    std::filesystem::path d;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(d, ec);
    }
  } cleanup{dir};

  Shared sh;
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
      sh.players.push_back({rec["member-id"].get<std::uint64_t>(), rec["token"].get<std::string>()});
    }
  }
  // The lobby's countdown only has to outlast the sockets and joins; the game itself runs quickly.
  const json config = {
      {"bots", {{"count", 0}}},
      {"wsMessagesPerSecond", 1000},
      {"threads", server_threads},
      {"timings",
       {{"lobbyCountdownMs", countdown_ms}, {"firstQuestionDelayMs", 1'000}, {"answerMs", 2'000}, {"graceMs", 250},
        {"intermissionMs", 300}, {"questionLeadMs", 0}, {"questionsPerGame", rounds}, {"minPlayers", 2}, {"lives", rounds + 1}}}};
  std::ofstream(dir / "settings.json") << config.dump();

  Child server;
  if (!server.start({server_exe, "--port", "0", "--data", (dir / "data").string(), "--config",
                     (dir / "settings.json").string()})) {
    std::fprintf(stderr, "could not start %s\n", server_exe.c_str());
    return 1;
  }

  sh.port = server.port;
  sh.rounds = rounds;
  sh.answer_delay_ms = answer_delay_ms;
  sh.delay_us.resize(static_cast<std::size_t>(rounds));
  sh.due_ms.resize(static_cast<std::size_t>(rounds));
  {
    // The current lobby, from the lobby data a first socket gets.
    asio::io_context ioc;
    Ws ws(ioc);
    beast::get_lowest_layer(ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(sh.port)));
    ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& r) { r.set("token", sh.players[0].token); }));
    ws.handshake("127.0.0.1", "/socket");
    ws.write(asio::buffer(details(sh.players[0])));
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
  auto guard = asio::make_work_guard(ioc);
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back([&ioc] { ioc.run(); });

  const auto t0 = std::chrono::steady_clock::now();
  auto elapsed_s = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
  const double limit_s = 120.0 + static_cast<double>(countdown_ms) / 1000.0 + rounds * 5.0;  // the whole run stops by itself
  auto wait_until = [&](auto done) {
    while (!done() && elapsed_s() < limit_s) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
  };
  const long rss_start = rss_kib(server.pid);
  for (int i = 0; i < in_flight; ++i) asio::co_spawn(ioc, open_sockets(sh), asio::detached);
  bool ok = wait_until([&] { return sh.openers >= in_flight; });
  const double connect_s = elapsed_s();
  const long rss_sockets = rss_kib(server.pid);
  for (int i = 0; i < in_flight; ++i) asio::co_spawn(ioc, join_players(sh), asio::detached);
  ok = ok && wait_until([&] { return sh.joiners >= in_flight; });
  const double join_s = elapsed_s() - connect_s;
  const long rss_joined = rss_kib(server.pid);
  ok = ok && wait_until([&] { return sh.finished + sh.failed >= clients; });
  const long rss_game = rss_kib(server.pid);
  if (!ok) std::fprintf(stderr, "stopped at the time limit (%.0f s)\n", limit_s);
  guard.reset();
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
  std::printf("players %d (joined %d, join failures %d, socket failures %d), rounds %d (%d reached every player), "
              "server threads %d\n",
              clients, sh.joined.load(), sh.join_failed.load(), sh.failed.load(), rounds, complete_rounds, server_threads);
  if (!sh.first_join_error.empty()) std::printf("first join failure: %s\n", sh.first_join_error.c_str());
  std::printf("sockets opened and greeted: %.2f s (%.0f a second)\n", connect_s, sh.greeted.load() / std::max(connect_s, 1e-9));
  std::printf("joins: %.2f s (%.0f a second), each answered in p50 %.2f ms, p99 %.2f ms; %ld joined-player pushes received "
              "(%.1f per player)\n",
              join_s, sh.joined.load() / std::max(join_s, 1e-9), percentile(sh.join_us, 0.5), percentile(sh.join_us, 0.99),
              sh.recent_pushes.load(), static_cast<double>(sh.recent_pushes.load()) / std::max(1, sh.connected.load()));
  std::printf("last player per question: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", percentile(last, 0.5),
              percentile(last, 0.99), percentile(last, 1.0));
  std::printf("every arrival (%zu): p50 %.2f ms, p99 %.2f ms\n", all.size(), percentile(all, 0.5), percentile(all, 0.99));
  // A round closes once every answer is judged, and the next question is due the
  // intermission (300 ms) later: what is left beyond the players' own delays is the server
  // taking in and judging the answers.
  std::vector<std::int64_t> judging_us;
  for (std::size_t r = 0; r + 1 < sh.due_ms.size() && r < last.size(); ++r)
    if (sh.due_ms[r] > 0 && sh.due_ms[r + 1] > 0)
      judging_us.push_back((sh.due_ms[r + 1] - sh.due_ms[r] - 300 - answer_delay_ms) * 1000 - last[r]);
  if (!judging_us.empty())
    std::printf("answers of a round all judged %.0f ms (p50) after the last player sent its answer\n", percentile(judging_us, 0.5));
  const int open = std::max(1, sh.connected.load());
  std::printf("server RSS: %ld KiB before sockets, %ld KiB with %d sockets, %ld KiB after the joins, %ld KiB after the game; "
              "%.1f KiB per connection\n",
              rss_start, rss_sockets, open, rss_joined, rss_game, static_cast<double>(rss_sockets - rss_start) / open);
  return ok && sh.failed == 0 && sh.join_failed == 0 ? 0 : 1;
}
