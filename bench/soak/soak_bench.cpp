// Soak: a varnelo-server child process with N players (200 by default) on WebSockets who join
// every lobby and play game after game against the server's bots for S seconds (600), and the
// real client program (varnelo --headless) in the lobby, whose socket is cut every C ms
// (5,000) by a small proxy in between, so that it reconnects all along. The bench prints the
// server's and the client's resident memory and open files at the start, after the first game
// and at the end, with a line a minute in between; the goal is flat (within 10%) after the
// first game.
//
//   soak_bench [--players N] [--seconds S] [--cut-every-ms C] [--threads T]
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
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/process_stats.hpp"
#include "server/content.hpp"
#include "server/seed.hpp"
#include "server/session_record.hpp"
#include "server/settings.hpp"
#include "server/store.hpp"

// Runs the load, the proxy and the measuring in one process, and the two programs under test as
// children. main fills a data folder, starts the server on it, and learns its port from the
// server's first output line. A pool of threads then drives one play coroutine per player,
// straight to the server, and the Proxy that carries the client's traffic. The main thread only
// waits, samples both children and calls cut. Shared atomics link the two sides, and the sample
// taken after the first game is the baseline for the verdict and the exit code.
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
using bench_support::open_files;



// Owns one child process, with pid -1 for none. The destructor stops it, so an early return from
// main leaves no child running; a copy would make two owners of one pid.
struct Child {
  pid_t pid = -1;
  ~Child() { stop(); }
  void stop() {
    // Zero or a negative pid must not reach kill, where 0 means the bench's own process group and
    // -1 every process it may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int st = 0;
    // Blocks until the child has exited and reaps it, so whatever is destroyed after this, such as
    // the data folder, is no longer in use by it.
    waitpid(pid, &st, 0);
    pid = -1;
  }
  // Starts the program with its output into out_file; with wait_listening, reads the first
  // line of its output from a pipe instead and returns the port it names.
  int start(std::vector<std::string> args, const std::string& out_file, bool wait_listening) {
    int fds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends from leaking into the child; the dup2 below makes a
    // stdout copy without that flag, which is the one the child keeps.
    if (wait_listening && pipe2(fds, O_CLOEXEC) != 0) return 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (wait_listening) posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    else posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, (out_file + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // The pointers refer to the strings in args, taken by value because argv needs writable
    // characters; args must stay unchanged until the spawn is done.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // No PATH search happens here, so args[0] has to be a path to the program.
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // Without the wait the result is only a flag, 1 for started, and not a port.
    if (!wait_listening) return rc == 0 ? 1 : 0;
    // While the bench held its own write end, a server that died before printing would never give
    // end of file, and the poll below would sit out its full time.
    close(fds[1]);
    if (rc != 0) {
      pid = -1;
      close(fds[0]);
      return 0;
    }
    std::string line;
    char c;
    // The 30 seconds apply to each byte and not to the whole line. Reading stops at the newline,
    // at end of file, or when a wait runs out.
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 30'000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    const auto colon = line.rfind(':');
    if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) return 0;
    return std::atoi(line.c_str() + colon + 1);
  }
};

// Each inner brace pair with a string first becomes a key and its value, which is how nlohmann
// turns the outer list into an object.
std::string envelope(const std::string& event, const json& data) {
  return json{{"data", data}, {"metaData", nullptr}, {"eventName", event}, {"code", 200}}.dump();
}

// Written by the coroutines on the pool threads and read by the main thread, hence the atomics.
// port is a plain int because it is set before the first coroutine is spawned. The counters are
// sums over all players, and one who connects and later loses the socket is in both connected and
// failures.
struct Shared {
  int port = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> connected{0}, joins{0}, join_failures{0}, games{0}, answers{0}, failures{0};
};

struct Player {
  std::uint64_t id = 0;
  std::string token;
};

// Message texts are built outside the coroutines: g++ 12 trips over brace-initialized JSON
// inside one.
std::string join_body(const Player& me, const std::string& lobby) {
  return json{{"objectId", 101}, {"subCategoryId", 11}, {"memberId", me.id}, {"uName", "s" + std::to_string(me.id)},
              {"lobbyId", lobby}, {"lang", "en"}}.dump();
}
std::string details(const Player& me) { return envelope("PLAYER_DETAILS", {{"playerId", me.id}}); }
std::string ask_lobbies(const Player& me) { return envelope("GET_ACTIVE_LOBBIES", {{"playerId", me.id}}); }
// q is the data part of a QUESTION message and must hold question1.id and currentRound, since a
// const json cannot add a missing key.
std::string answer_text(const json& q, const Player& me, int answer) {
  return envelope("VERIFY_ANSWER", {{"qusId", q["question1"]["id"]}, {"answer", answer}, {"tool", ""}, {"time", 1.0},
                                    {"lobbyId", ""}, {"playerId", me.id}, {"getQuestion", true},
                                    {"currentRound", q["currentRound"]}});
}
// With exceptions off, malformed text gives a discarded value that is not an object; play then
// sees an empty event name and passes over the message.
json parse(const std::string& text) { return json::parse(text, nullptr, false); }
// An empty string means there is no lobby to join, and play goes on to the next message.
std::string first_lobby(const json& m) {
  const auto& list = m["data"]["lobbyData"];
  return list.is_array() && !list.empty() && list[0].contains("lobbyId") ? list[0]["lobbyId"].get<std::string>() : "";
}

// Returns the HTTP status, or 0 if connecting, writing or reading failed. Each call uses a
// connection of its own, closed on return. The reference parameters live in play's frame, which
// waits for this call.
awaitable<int> join(Shared& sh, const Player& me, const std::string& lobby) {
  auto exec = co_await asio::this_coro::executor;
  beast::error_code ec;
  beast::tcp_stream s(exec);
  co_await s.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(sh.port)),
                           asio::redirect_error(use_awaitable, ec));
  http::request<http::string_body> req{http::verb::post, "/game-writer/api/lobby/join", 11};
  req.set(http::field::host, "127.0.0.1");
  req.set("token", me.token);
  req.set(http::field::content_type, "application/json");
  req.body() = join_body(me, lobby);
  req.keep_alive(false);
  // Has to follow the body, as it sets Content-Length from it.
  req.prepare_payload();
  // Each step is skipped after an error, because the next operation would overwrite ec and hide
  // it.
  if (!ec) co_await http::async_write(s, req, asio::redirect_error(use_awaitable, ec));
  beast::flat_buffer buf;
  http::response<http::string_body> res;
  if (!ec) co_await http::async_read(s, buf, res, asio::redirect_error(use_awaitable, ec));
  co_return ec ? 0 : static_cast<int>(res.result_int());
}

// One player: in the lobby it joins the current game; in a game it answers each question
// after a short pause, at random; out of a game it asks for the lobbies again.
awaitable<void> play(Shared& sh, Player me, std::uint32_t seed) {
  auto exec = co_await asio::this_coro::executor;
  // The seed is the player's index plus one, so each player draws the same series of pauses and
  // answers in every run.
  std::mt19937 rng(seed);
  beast::error_code ec;
  websocket::stream<beast::tcp_stream> ws(exec);
  co_await beast::get_lowest_layer(ws).async_connect(
      tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(sh.port)),
      asio::redirect_error(use_awaitable, ec));
  if (!ec) {
    // Puts the token into the upgrade request, so it must be set before the handshake.
    ws.set_option(websocket::stream_base::decorator([t = me.token](websocket::request_type& r) { r.set("token", t); }));
    co_await ws.async_handshake("127.0.0.1", "/socket", asio::redirect_error(use_awaitable, ec));
  }
  if (ec) {
    // Counted here too, so that main's wait for connected plus failures can end when a player
    // never gets in.
    ++sh.failures;
    co_return;
  }
  ++sh.connected;
  ws.text(true);
  // asio::buffer only points at the text, so it lives in a variable that stays untouched until the
  // write has completed.
  std::string text = details(me);
  co_await ws.async_write(asio::buffer(text), asio::redirect_error(use_awaitable, ec));
  std::string joined;  // the lobby joined and not yet played
  bool in_game = false;
  asio::steady_timer pause(exec);
  while (!sh.stop && !ec) {
    // A new buffer for each message: async_read appends, and leftovers of the last message would
    // spoil the parse.
    beast::flat_buffer buf;
    co_await ws.async_read(buf, asio::redirect_error(use_awaitable, ec));
    if (ec) break;
    const json m = parse(beast::buffers_to_string(buf.data()));
    const std::string name = m.is_object() ? m.value("eventName", "") : "";
    if (name == "LOBBY_DATA" && !in_game) {
      const std::string lobby = first_lobby(m);
      // joined is kept after the game, so a lobby still listed is not joined twice in a row. A
      // refused join leaves it unchanged, and the next LOBBY_DATA tries again.
      if (lobby.empty() || lobby == joined) continue;
      const int status = co_await join(sh, me, lobby);
      if (status == 200) {
        joined = lobby;
        ++sh.joins;
      } else {
        ++sh.join_failures;
      }
    } else if (name == "START_GAME") {
      in_game = true;
    } else if (name == "QUESTION") {
      // Gives 100 to 499 ms: a draw of 1234 leaves 34, hence 134 ms. That is well below the
      // answerMs of 1,500 in main's settings.
      pause.expires_after(std::chrono::milliseconds(100 + rng() % 400));
      co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
      text = answer_text(m["data"], me, static_cast<int>(rng() % 2));
      co_await ws.async_write(asio::buffer(text), asio::redirect_error(use_awaitable, ec));
      ++sh.answers;
    } else if (name == "GAME_END" || name == "ELIMINATED" || name == "END_LOBBY") {
      // END_LOBBY returns the player to the lobby without counting as a finished game.
      if (name != "END_LOBBY") ++sh.games;
      // Must be false before the reply is read, as LOBBY_DATA is ignored during a game.
      in_game = false;
      text = ask_lobbies(me);
      co_await ws.async_write(asio::buffer(text), asio::redirect_error(use_awaitable, ec));
    }
  }
  // Leaving the loop before main has set stop means the connection broke; the player does not
  // reconnect.
  if (!sh.stop) ++sh.failures;
  co_await ws.async_close(websocket::close_code::normal, asio::redirect_error(use_awaitable, ec));
}

// Forwards the client's connections to the server; cut() drops every socket connection
// (those whose request names the socket path), so the client finds its link dead and reconnects.
struct Proxy {
  tcp::acceptor acceptor;
  // Set by main once the server's port is known, before listen is spawned, so it needs no lock.
  int upstream = 0;
  std::mutex mu;
  // Guarded by mu, as serve adds on a pool thread and cut empties it on the main thread. Weak
  // pointers let a finished connection's socket go without waiting for the next cut.
  std::list<std::weak_ptr<tcp::socket>> sockets;
  std::atomic<int> socket_connections{0}, cuts{0};

  // Port 0 lets the system choose, so port() is known at once and can go into the client's session
  // file before the server runs.
  Proxy(asio::io_context& ioc) : acceptor(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {}
  int port() const { return acceptor.local_endpoint().port(); }

  // Copies one direction until end of file or an error, after sending first, the bytes serve has
  // already read. The shared pointers keep both sockets alive for as long as either direction
  // runs.
  static awaitable<void> pump(std::shared_ptr<tcp::socket> from, std::shared_ptr<tcp::socket> to, std::string first) {
    beast::error_code ec;
    if (!first.empty()) co_await asio::async_write(*to, asio::buffer(first), asio::redirect_error(use_awaitable, ec));
    char buf[16384];
    while (!ec) {
      const std::size_t n = co_await from->async_read_some(asio::buffer(buf), asio::redirect_error(use_awaitable, ec));
      if (ec) break;
      co_await asio::async_write(*to, asio::buffer(buf, n), asio::redirect_error(use_awaitable, ec));
    }
    // Closing both ends makes the opposite pump's pending read fail, so the two directions end
    // together.
    from->close(ec);
    to->close(ec);
  }
  awaitable<void> serve(std::shared_ptr<tcp::socket> down) {
    auto exec = co_await asio::this_coro::executor;
    beast::error_code ec;
    auto up = std::make_shared<tcp::socket>(exec);
    co_await up->async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(upstream)),
                               asio::redirect_error(use_awaitable, ec));
    char buf[4096];
    const std::size_t n = ec ? 0 : co_await down->async_read_some(asio::buffer(buf), asio::redirect_error(use_awaitable, ec));
    if (ec) co_return;
    std::string first(buf, n);
    // Looks only at the first read, up to 4,096 bytes: "GET /socket HTTP/1.1" matches through the
    // space before the path. Other requests are forwarded but never cut.
    if (first.find(" /socket") != std::string::npos) {
      ++socket_connections;
      std::lock_guard lock(mu);
      sockets.push_back(down);
    }
    // The way back needs its own coroutine, since both directions have to wait for data at the
    // same time; exec is the connection's strand.
    asio::co_spawn(exec, pump(up, down, {}), asio::detached);
    co_await pump(down, up, std::move(first));
  }
  // Both directions of a connection and its cut run on one strand: an Asio socket is not
  // safe to use from two threads at once.
  awaitable<void> listen(asio::io_context& ioc) {
    for (;;) {
      beast::error_code ec;
      // A new strand per connection lets separate connections run in parallel on the pool; serve
      // is spawned on it through the socket's executor.
      auto s = std::make_shared<tcp::socket>(asio::make_strand(ioc));
      co_await acceptor.async_accept(*s, asio::redirect_error(use_awaitable, ec));
      if (ec) co_return;
      asio::co_spawn(s->get_executor(), serve(s), asio::detached);
    }
  }
  // Called from the main thread, so it leaves the sockets alone and posts the work to each one's
  // strand. The shutdown ends the pump's read, and pump then closes both sides. cuts counts live
  // sockets dropped, not calls.
  void cut() {
    std::lock_guard lock(mu);
    for (auto& w : sockets)
      if (auto s = w.lock()) {
        asio::post(s->get_executor(), [s] {
          beast::error_code ec;
          s->shutdown(tcp::socket::shutdown_both, ec);
        });
        ++cuts;
      }
    // A reconnecting client is added again by serve, so old entries need not stay.
    sockets.clear();
  }
};

// The handler does no more than set this flag, which is safe in a signal handler; main's waiting
// loops look at it about every 50 ms.
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

struct Sample {
  double at_s = 0;
  long server_rss = 0, server_fds = 0, client_rss = 0, client_fds = 0;
};

void print(const char* label, const Sample& s) {
  std::printf("%-18s %7.0f s  server %8ld KiB %5ld files   client %8ld KiB %5ld files\n", label, s.at_s, s.server_rss,
              s.server_fds, s.client_rss, s.client_fds);
  std::fflush(stdout);
}

// Growth in percent, negative for a fall: 50,000 to 54,000 gives 8. A start of zero or less gives
// 0 instead of a division by zero.
double change(long from, long to) { return from > 0 ? 100.0 * static_cast<double>(to - from) / static_cast<double>(from) : 0; }

}  // namespace

int main(int argc, char** argv) {
  int players = 200, seconds = 600, cut_ms = 5000, threads = 2;
  // Takes arguments in pairs, so an unknown name is skipped with its value and a lone last one is
  // ignored. Text that is no number reads as 0 and is raised to the minimum: "--seconds abc" runs
  // 10 s.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--players") players = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--seconds") seconds = std::max(10, std::atoi(argv[i + 1]));
    else if (a == "--cut-every-ms") cut_ms = std::max(500, std::atoi(argv[i + 1]));
    else if (a == "--threads") threads = std::max(1, std::atoi(argv[i + 1]));
  }
  // An ignored signal stays ignored in spawned programs. It matters because start closes the read
  // end of the server's stdout pipe: a later write there then fails with an error instead of
  // killing a server that keeps this setting.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGINT, on_signal);  // ends the run early, with its figures, and tidies up
  signal(SIGTERM, on_signal);
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  // 200 players need 200 * 4 + 256 = 1,056, more than the common soft limit of 1,024. The children
  // inherit the raised limit, so this comes before they start.
  const rlim_t want = static_cast<rlim_t>(players) * 4 + 256;
  if (lim.rlim_cur < want) {
    lim.rlim_cur = std::min(want, lim.rlim_max);
    setrlimit(RLIMIT_NOFILE, &lim);
  }
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  const auto dir = base / ("varnelo-soak-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  // Declared before both Child objects and so destroyed after them: the folder goes only once the
  // programs using it have exited, on an early return too.
  struct Cleanup {
    std::filesystem::path d;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(d, ec);
    }
  } cleanup{dir};

  asio::io_context ioc;
  Proxy proxy(ioc);
  std::vector<Player> list;
  {
    // The block ends the bench's own Store before the server is started on the same folder.
    varnelo::server::Store store;
    if (auto err = store.open((dir / "data").string()); !err.empty()) {
      std::fprintf(stderr, "store: %s\n", err.c_str());
      return 1;
    }
    varnelo::server::Settings s;
    for (int i = 0; i < players; ++i) {
      varnelo::server::SessionOptions opt;
      opt.name = "soak" + std::to_string(i);
      auto rec = varnelo::server::make_session_record(store, s, opt);
      list.push_back({rec["member-id"].get<std::uint64_t>(), rec["token"].get<std::string>()});
    }
    // The client reaches the server through the proxy only.
    s.public_base = "http://127.0.0.1:" + std::to_string(proxy.port());
    varnelo::server::SessionOptions opt;
    opt.name = "SoakClient";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // client reads it.
    std::ofstream(dir / "session.json") << make_session_record(store, s, opt).dump(2);
    // The lobby shows the last ten games; with ten already played, the client's board is full
    // from its first look, so what grows after the first game is growth, not the board filling
    // up (which took the first two minutes, the whole of a short run).
    varnelo::server::Content content;
    if (auto err = content.load(VARNELO_ISO_CODES_DIR_PATH, VARNELO_FLAGS_DIR_PATH); !err.empty()) {
      std::fprintf(stderr, "content: %s\n", err.c_str());
      return 1;
    }
    varnelo::server::SeedOptions seed;
    seed.players = 40;
    seed.games = 12;
    seed.months = 1;
    varnelo::server::seed_store(store, content, seed,
                                std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
  }
  const json config = {{"profile", "fast"},
                       {"bots", {{"count", 5}}},
                       {"wsMessagesPerSecond", 1000},
                       {"timings",
                        {{"lobbyCountdownMs", 4'000}, {"lobbyGapMs", 2'000}, {"firstQuestionDelayMs", 500},
                         {"answerMs", 1'500}, {"questionsPerGame", 6}, {"lives", 2}}}};
  std::ofstream(dir / "settings.json") << config.dump();

  Child server;
  // With --port 0 the server reports the port it got, and start returns it.
  const int port = server.start({VARNELO_SERVER_EXE, "--port", "0", "--data", (dir / "data").string(), "--config",
                                 (dir / "settings.json").string()},
                                (dir / "server.out").string(), true);
  if (port <= 0) {
    std::fprintf(stderr, "could not start %s\n", VARNELO_SERVER_EXE);
    return 1;
  }
  proxy.upstream = port;
  Shared sh;
  sh.port = port;
  asio::co_spawn(ioc, proxy.listen(ioc), asio::detached);
  // A strand per player keeps its socket, timer and local state to one thread at a time, however
  // many threads the pool has.
  for (std::size_t i = 0; i < list.size(); ++i)
    asio::co_spawn(asio::make_strand(ioc), play(sh, list[i], static_cast<std::uint32_t>(i + 1)), asio::detached);
  // Keeps the threads inside run() even if every player has ended and listen has returned.
  auto guard = asio::make_work_guard(ioc);
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back([&ioc] { ioc.run(); });

  Child client;
  std::filesystem::create_directories(dir / "client");
  if (!client.start({VARNELO_CLIENT_EXE, "--headless", "--session", (dir / "session.json").string(), "--data",
                     (dir / "client").string()},
                    (dir / "client.out").string(), false)) {
    std::fprintf(stderr, "could not start %s\n", VARNELO_CLIENT_EXE);
    return 1;
  }

  const auto t0 = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
  // The least of a few readings over two seconds: the players' join requests come in bursts,
  // and a reading in the middle of one would count their connections as the server's own.
  auto sample = [&] {
    // Eleven readings in all, over which this thread makes no cuts. Each figure keeps its own
    // least, so the four may come from different moments; at_s is the time of the first.
    Sample s{elapsed(), rss_kib(server.pid), open_files(server.pid), rss_kib(client.pid), open_files(client.pid)};
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      s.server_rss = std::min(s.server_rss, rss_kib(server.pid));
      s.server_fds = std::min(s.server_fds, open_files(server.pid));
      s.client_rss = std::min(s.client_rss, rss_kib(client.pid));
      s.client_fds = std::min(s.client_fds, open_files(client.pid));
    }
    return s;
  };
  std::printf("soak: %d players, %d s, the client's socket cut every %d ms\n", players, seconds, cut_ms);
  while (sh.connected + sh.failures < players && elapsed() < 60 && !g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Reached when connections plus failures match the number of players, after 60 s, or on a
  // signal.
  const Sample start = sample();
  print("start", start);
  // The first game: every player has finished one.
  while (sh.games < players && elapsed() < seconds && !g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The baseline for the verdict, taken before the first cut.
  const Sample first = sample();
  print("after first game", first);
  double next_cut = elapsed() + cut_ms / 1000.0, next_line = elapsed() + 60;
  while (elapsed() < seconds && !g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (elapsed() >= next_cut) {
      proxy.cut();
      // Adds to the planned time and not to the present one, so cuts missed during a sample are
      // made up: at 500 ms, a two-second sample leaves about four, done one per turn of the loop.
      next_cut += cut_ms / 1000.0;
    }
    if (elapsed() >= next_line) {
      print("", sample());
      next_line += 60;
    }
  }
  const Sample end = sample();
  print("end", end);
  // waitpid gives 0 while the child still runs. It has to be asked before stop(), which ends the
  // client in any case.
  const bool client_alive = client.pid > 0 && waitpid(client.pid, nullptr, WNOHANG) == 0;
  // Set before the server goes down, so the players' broken connections do not count as failures.
  sh.stop = true;
  client.stop();
  server.stop();
  guard.reset();
  // Needed besides the guard's reset, because listen would wait for connections forever and keep
  // run() from returning.
  ioc.stop();
  // The coroutines use sh and proxy by reference, so no thread may still run when main's locals
  // are destroyed; the counters are final from here.
  for (auto& t : pool) t.join();

  std::printf("players connected %d (failures %d), joins %d (refused %d), games finished %d, answers %d\n",
              sh.connected.load(), sh.failures.load(), sh.joins.load(), sh.join_failures.load(), sh.games.load(),
              sh.answers.load());
  std::printf("client: %d socket connections through the proxy, %d cuts, %s at the end\n", proxy.socket_connections.load(),
              proxy.cuts.load(), client_alive ? "running" : "NOT running");
  const double srv_mem = change(first.server_rss, end.server_rss), srv_fds = change(first.server_fds, end.server_fds);
  const double cli_mem = change(first.client_rss, end.client_rss), cli_fds = change(first.client_fds, end.client_fds);
  std::printf("after the first game to the end: server memory %+.1f%%, files %+.1f%%; client memory %+.1f%%, files %+.1f%%\n",
              srv_mem, srv_fds, cli_mem, cli_fds);
  // Only growth can miss the goal: +4, 0, -30 and +9.5 have a maximum of 9.5 and pass.
  const bool flat = std::max({srv_mem, srv_fds, cli_mem, cli_fds}) <= 10.0;
  std::printf("goal (within 10%%): %s\n", flat ? "met" : "NOT met");
  // Exit code 0 needs the goal met and the client still running at the end; the players' failures
  // and refused joins are only printed.
  return flat && client_alive ? 0 : 1;
}
