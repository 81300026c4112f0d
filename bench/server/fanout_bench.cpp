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
//   server_fanout_bench --gateways PORT,PORT,... --postgres CONN [--nats-monitor PORT]
//                       [--cpu "NAME:PID,PID NAME:PID ..."] [--clients N] [--rounds R] ...
//
// With --gateways it plays against a running cluster instead (bench/server/cluster_bench starts
// one): the players are made in its PostgreSQL store and split evenly over the gateways, each
// share played by a process of its own (one process could not hold 30,000 sockets under this
// machine's open-file limit), every socket and join going to its share's gateway directly. It
// also reports what NATS (its /varz monitoring endpoint) and PostgreSQL (pg_stat_database) did
// during the run, and the CPU time of the processes named by --cpu (children included, so a
// PostgreSQL postmaster's pid covers its backends).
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
#include <functional>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/process_stats.hpp"
#include "server/session_record.hpp"
#include "server/settings.hpp"
#include "server/store.hpp"
#ifdef VARNELO_CLUSTER
#include <libpq-fe.h>

#include "server/pg_store.hpp"
#endif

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
  std::atomic<long> recent_pushes{0}, lobby_joined{0}, errors{0};
  std::mutex mu;
  std::vector<std::vector<std::int64_t>> delay_us;  // by round
  std::vector<std::int64_t> due_ms;                 // each round's display time
  std::vector<std::int64_t> join_us;                // how long each join took to be answered
  std::string first_join_error;
  std::string first_error;  // the first ERROR message a player got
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
    } else if (name == "ERROR") {
      ++sh.errors;
      std::lock_guard lock(sh.mu);
      if (sh.first_error.empty()) sh.first_error = text;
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


// The current lobby and its start time (Unix ms), from the lobby data a first socket gets.
bool find_lobby(Shared& sh, std::int64_t& start_ms) {
  asio::io_context ioc;
  Ws ws(ioc);
  beast::error_code ec;
  beast::get_lowest_layer(ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(sh.port)), ec);
  ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& r) { r.set("token", sh.players[0].token); }));
  if (!ec) ws.handshake("127.0.0.1", "/socket", ec);
  if (!ec) ws.write(asio::buffer(details(sh.players[0])), ec);
  for (int i = 0; i < 4 && !ec && sh.lobby.empty(); ++i) {
    beast::flat_buffer buf;
    ws.read(buf, ec);
    if (ec) break;
    const json j = json::parse(beast::buffers_to_string(buf.data()), nullptr, false);
    if (j.is_object() && j.value("eventName", "") == "LOBBY_DATA") {
      sh.lobby = j["data"]["lobbyData"][0]["lobbyId"];
      start_ms = j["data"]["lobbyData"][0].value("gameStartTime", std::int64_t{0});
    }
  }
  ws.close(websocket::close_code::normal, ec);
  return !sh.lobby.empty();
}

// Opens every socket, then joins every player, then waits for the game to end; between(0)
// runs once the sockets are open, between(1) once the joins are answered.
bool play_all(Shared& sh, int threads, int in_flight, double limit_s, const std::function<void(int)>& between) {
  asio::io_context ioc;
  auto guard = asio::make_work_guard(ioc);
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back([&ioc] { ioc.run(); });
  const auto t0 = std::chrono::steady_clock::now();
  auto wait_until = [&](auto done) {
    while (!done() && std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < limit_s)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
  };
  for (int i = 0; i < in_flight; ++i) asio::co_spawn(ioc, open_sockets(sh), asio::detached);
  bool ok = wait_until([&] { return sh.openers >= in_flight; });
  between(0);
  for (int i = 0; i < in_flight; ++i) asio::co_spawn(ioc, join_players(sh), asio::detached);
  ok = ok && wait_until([&] { return sh.joiners >= in_flight; });
  between(1);
  const int players = static_cast<int>(sh.players.size());
  ok = ok && wait_until([&] { return sh.finished + sh.failed >= players; });
  guard.reset();
  ioc.stop();
  for (auto& t : pool) t.join();
  return ok;
}

// A share's outcome, handed from its process to the parent through a file.
void save_share(Shared& sh, bool ok, const std::string& path) {
  std::ofstream out(path);
  out << (ok ? 1 : 0) << ' ' << sh.joined << ' ' << sh.join_failed << ' ' << sh.connected << ' ' << sh.greeted << ' '
      << sh.finished << ' ' << sh.failed << ' ' << sh.recent_pushes << ' ' << sh.lobby_joined << ' ' << sh.errors << '\n';
  for (std::string error : {sh.first_join_error, sh.first_error}) {
    std::replace(error.begin(), error.end(), '\n', ' ');
    out << error << '\n';
  }
  out << sh.join_us.size();
  for (auto v : sh.join_us) out << ' ' << v;
  out << '\n';
  for (std::size_t r = 0; r < sh.delay_us.size(); ++r) {
    out << sh.due_ms[r] << ' ' << sh.delay_us[r].size();
    for (auto v : sh.delay_us[r]) out << ' ' << v;
    out << '\n';
  }
}

bool load_share(Shared& sh, const std::string& path) {
  std::ifstream in(path);
  int ok = 0, joined = 0, join_failed = 0, connected = 0, greeted = 0, finished = 0, failed = 0;
  long recent = 0, lobby_joined = 0, errors = 0;
  if (!(in >> ok >> joined >> join_failed >> connected >> greeted >> finished >> failed >> recent >> lobby_joined >> errors))
    return false;
  sh.joined += joined;
  sh.join_failed += join_failed;
  sh.connected += connected;
  sh.greeted += greeted;
  sh.finished += finished;
  sh.failed += failed;
  sh.recent_pushes += recent;
  sh.lobby_joined += lobby_joined;
  sh.errors += errors;
  std::string error, other;
  std::getline(in, error);
  std::getline(in, error);
  std::getline(in, other);
  if (sh.first_join_error.empty()) sh.first_join_error = error;
  if (sh.first_error.empty()) sh.first_error = other;
  std::size_t n = 0;
  in >> n;
  for (std::size_t i = 0; i < n; ++i) {
    std::int64_t v = 0;
    in >> v;
    sh.join_us.push_back(v);
  }
  for (std::size_t r = 0; r < sh.delay_us.size(); ++r) {
    std::int64_t due = 0;
    in >> due >> n;
    sh.due_ms[r] = std::max(sh.due_ms[r], due);
    for (std::size_t i = 0; i < n; ++i) {
      std::int64_t v = 0;
      in >> v;
      sh.delay_us[r].push_back(v);
    }
  }
  return ok == 1 && static_cast<bool>(in);
}

// CPU seconds a process and its children (living and waited for) have used.
double cpu_seconds(pid_t pid) {
  auto ticks = [](const std::string& stat_path, pid_t* parent, bool children_too) -> long long {
    std::ifstream in(stat_path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f((std::istream_iterator<std::string>(fields)), std::istream_iterator<std::string>());
    if (f.size() < 15) return -1;
    // From the state on: ppid is the 2nd field, utime..cstime the 12th to 15th.
    if (parent) *parent = static_cast<pid_t>(std::atoll(f[1].c_str()));
    long long t = std::atoll(f[11].c_str()) + std::atoll(f[12].c_str());
    if (children_too) t += std::atoll(f[13].c_str()) + std::atoll(f[14].c_str());
    return t;
  };
  long long total = ticks("/proc/" + std::to_string(pid) + "/stat", nullptr, true);
  if (total < 0) return -1;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc", ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t parent = 0;
    const long long t = ticks(it->path().string() + "/stat", &parent, false);
    if (t >= 0 && parent == pid) total += t;
  }
  return static_cast<double>(total) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// "NAME:PID,PID NAME:PID": groups of processes whose CPU time the run reports.
std::vector<std::pair<std::string, std::vector<pid_t>>> parse_groups(const std::string& text) {
  std::vector<std::pair<std::string, std::vector<pid_t>>> groups;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    const auto colon = word.find(':');
    if (colon == std::string::npos) continue;
    std::vector<pid_t> pids;
    std::istringstream list(word.substr(colon + 1));
    std::string pid;
    while (std::getline(list, pid, ','))
      if (std::atoi(pid.c_str()) > 0) pids.push_back(std::atoi(pid.c_str()));
    groups.emplace_back(word.substr(0, colon), pids);
  }
  return groups;
}

// NATS's monitoring endpoint; null when it does not answer.
json nats_varz(int port) {
  try {
    asio::io_context ioc;
    beast::tcp_stream s(ioc);
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    http::request<http::empty_body> req{http::verb::get, "/varz", 11};
    req.set(http::field::host, "127.0.0.1");
    http::write(s, req);
    beast::flat_buffer buf;
    http::response<http::string_body> res;
    http::read(s, buf, res);
    return json::parse(res.body(), nullptr, false);
  } catch (const std::exception&) {
    return nullptr;
  }
}

#ifdef VARNELO_CLUSTER
const char* const kPgCounters[] = {"xact_commit", "xact_rollback", "tup_inserted", "tup_updated", "tup_deleted",
                                   "tup_returned", "tup_fetched", "blks_read", "blks_hit"};

// This database's counters in pg_stat_database; empty when they cannot be read.
std::vector<long long> pg_counters(const std::string& conninfo) {
  std::vector<long long> out;
  PGconn* c = PQconnectdb(conninfo.c_str());
  if (PQstatus(c) == CONNECTION_OK) {
    std::string q = "SELECT ";
    for (std::size_t i = 0; i < std::size(kPgCounters); ++i) q += std::string(i ? "," : "") + kPgCounters[i];
    q += " FROM pg_stat_database WHERE datname=current_database()";
    PGresult* r = PQexec(c, q.c_str());
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
      for (int i = 0; i < PQnfields(r); ++i) out.push_back(std::atoll(PQgetvalue(r, 0, i)));
    PQclear(r);
  }
  PQfinish(c);
  return out;
}

// Members and tokens for the players in the cluster's store, over several connections at once.
bool make_pg_players(const std::string& conninfo, int clients, std::vector<Player>& players) {
  const int workers = 8;
  std::vector<std::unique_ptr<varnelo::server::PgStore>> stores;
  for (int w = 0; w < workers; ++w) {
    auto st = std::make_unique<varnelo::server::PgStore>();
    // These rows are the bench's own fixture: their syncs are not what it measures.
    if (auto err = st->open_pg(conninfo + " options='-c synchronous_commit=off'", 1); !err.empty()) {
      std::fprintf(stderr, "store: %s\n", err.c_str());
      return false;
    }
    stores.push_back(std::move(st));
  }
  players.assign(static_cast<std::size_t>(clients), Player{});
  std::atomic<bool> failed{false};
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w)
    pool.emplace_back([&, w] {
      varnelo::server::Settings s;
      try {
        for (int i = w; i < clients; i += workers) {
          varnelo::server::SessionOptions opt;
          opt.name = "bench" + std::to_string(i);
          auto rec = varnelo::server::make_session_record(*stores[static_cast<std::size_t>(w)], s, opt);
          players[static_cast<std::size_t>(i)] = {rec["member-id"].get<std::uint64_t>(), rec["token"].get<std::string>()};
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "store: %s\n", e.what());
        failed = true;
      }
    });
  for (auto& t : pool) t.join();
  return !failed;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  int clients = 1000, rounds = 40, threads = 4, server_threads = 2, answer_delay_ms = 300, in_flight = 64;
  std::int64_t countdown_ms = -1;
  std::string server_exe = VARNELO_SERVER_EXE;  // another build, or a wrapper such as a profiler, to compare
  std::string store_dir;  // a folder on a disk, to count the syncs of the joins' group commits in
  std::vector<int> gateways;  // a running cluster's gateways, instead of a child server
  std::string postgres, cpu_groups;
  int nats_monitor = 0;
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
    else if (a == "--postgres") postgres = argv[i + 1];
    else if (a == "--nats-monitor") nats_monitor = std::atoi(argv[i + 1]);
    else if (a == "--cpu") cpu_groups = argv[i + 1];
    else if (a == "--gateways") {
      std::istringstream list(argv[i + 1]);
      std::string port;
      while (std::getline(list, port, ','))
        if (std::atoi(port.c_str()) > 0) gateways.push_back(std::atoi(port.c_str()));
    }
  }
  const bool cluster = !gateways.empty();
#ifndef VARNELO_CLUSTER
  if (cluster) {
    std::fprintf(stderr, "this build has no cluster mode (it needs libpq-dev and libnats-dev)\n");
    return 1;
  }
#endif
  if (cluster && postgres.empty()) {
    std::fprintf(stderr, "--gateways needs --postgres, the cluster's store\n");
    return 1;
  }
  const int shares = cluster ? static_cast<int>(gateways.size()) : 1;
  // Each side holds a descriptor per player's socket and one per join in flight; the server
  // inherits this process's limit. A cluster's players are split over processes.
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  const rlim_t spare = 256 + static_cast<rlim_t>(in_flight) * 2;
  const rlim_t want = static_cast<rlim_t>((clients + shares - 1) / shares) + spare;
  if (lim.rlim_cur < want) {
    const rlim_t before = lim.rlim_cur;
    lim.rlim_cur = std::min(want, lim.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &lim) != 0) getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur > before)
      std::printf("open files: limit raised from %llu to %llu (hard limit %llu)\n", static_cast<unsigned long long>(before),
                  static_cast<unsigned long long>(lim.rlim_cur), static_cast<unsigned long long>(lim.rlim_max));
  }
  if (lim.rlim_cur < want) {
    const int fit = lim.rlim_cur > spare ? static_cast<int>(lim.rlim_cur - spare) * shares : 0;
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
  const auto made0 = std::chrono::steady_clock::now();
  if (cluster) {
#ifdef VARNELO_CLUSTER
    if (!make_pg_players(postgres, clients, sh.players)) return 1;
#endif
  } else {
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
  std::printf("%d players made in %.1f s\n", clients,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - made0).count());

  Child server;
  if (cluster) {
    sh.port = gateways[0];
  } else {
    // The lobby's countdown only has to outlast the sockets and joins; the game itself runs quickly.
    const json config = {
        {"bots", {{"count", 0}}},
        {"wsMessagesPerSecond", 1000},
        {"threads", server_threads},
        {"timings",
         {{"lobbyCountdownMs", countdown_ms}, {"firstQuestionDelayMs", 1'000}, {"answerMs", 2'000}, {"graceMs", 250},
          {"intermissionMs", 300}, {"questionLeadMs", 0}, {"questionsPerGame", rounds}, {"minPlayers", 2}, {"lives", rounds + 1}}}};
    std::ofstream(dir / "settings.json") << config.dump();
    if (!server.start({server_exe, "--port", "0", "--data", (dir / "data").string(), "--config",
                       (dir / "settings.json").string()})) {
      std::fprintf(stderr, "could not start %s\n", server_exe.c_str());
      return 1;
    }
    sh.port = server.port;
  }
  sh.rounds = rounds;
  sh.answer_delay_ms = answer_delay_ms;
  sh.delay_us.resize(static_cast<std::size_t>(rounds));
  sh.due_ms.resize(static_cast<std::size_t>(rounds));
  std::int64_t start_ms = 0;
  if (!find_lobby(sh, start_ms)) {
    std::fprintf(stderr, "no lobby data\n");
    return 1;
  }
  if (cluster) {
    // The cluster's lobby countdown is its own settings': say how much of it is left.
    std::printf("lobby %s starts in %.1f s\n", sh.lobby.c_str(), static_cast<double>(start_ms * 1000 - unix_us()) / 1e6);
    countdown_ms = std::max<std::int64_t>(0, start_ms - unix_us() / 1000);
  }

  const double limit_s = 120.0 + static_cast<double>(countdown_ms) / 1000.0 + rounds * 5.0;  // the whole run stops by itself
  const auto groups = parse_groups(cpu_groups);
  auto cpu_now = [&] {
    std::vector<double> v;
    for (const auto& [name, pids] : groups) {
      double t = 0;
      for (auto pid : pids) t += std::max(0.0, cpu_seconds(pid));
      v.push_back(t);
    }
    return v;
  };
  // What the processes behind the players have done so far: before the sockets, when the game
  // starts (the sockets and joins done) and after it.
  struct Load {
    std::vector<double> cpu;
    json varz;
    std::vector<long long> pg;
    std::int64_t at_us = 0;
  };
  auto sample = [&] {
    Load l;
    l.at_us = unix_us();
    l.cpu = cpu_now();
    if (nats_monitor > 0) l.varz = nats_varz(nats_monitor);
#ifdef VARNELO_CLUSTER
    if (cluster) l.pg = pg_counters(postgres);
#endif
    return l;
  };
  const Load before = sample();
  Load at_start;
  const auto t0 = std::chrono::steady_clock::now();
  auto elapsed_s = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
  double connect_s = 0, join_s = 0;
  long rss_start = 0, rss_sockets = 0, rss_joined = 0, rss_game = 0;
  bool ok = true;
  if (!cluster) {
    rss_start = rss_kib(server.pid);
    ok = play_all(sh, threads, in_flight, limit_s, [&](int phase) {
      if (phase == 0) {
        connect_s = elapsed_s();
        rss_sockets = rss_kib(server.pid);
      } else {
        join_s = elapsed_s() - connect_s;
        rss_joined = rss_kib(server.pid);
      }
    });
    rss_game = rss_kib(server.pid);
  } else {
    // One process per gateway, each with its share of the players; the phases are kept in step
    // through pipes: sockets open everywhere, then the joins, then the game.
    struct Share {
      pid_t pid = -1;
      int up = -1, down = -1;
      std::string out;
    };
    std::vector<Share> kids(static_cast<std::size_t>(shares));
    const std::vector<Player> everyone = sh.players;
    std::fflush(stdout);
    for (int k = 0; k < shares; ++k) {
      int up[2], down[2];
      if (pipe(up) != 0 || pipe(down) != 0) return 1;
      auto& kid = kids[static_cast<std::size_t>(k)];
      kid.out = (dir / ("share-" + std::to_string(k))).string();
      kid.pid = fork();
      if (kid.pid == 0) {
        close(up[0]);
        close(down[1]);
        const std::size_t from = everyone.size() * static_cast<std::size_t>(k) / static_cast<std::size_t>(shares);
        const std::size_t to = everyone.size() * static_cast<std::size_t>(k + 1) / static_cast<std::size_t>(shares);
        sh.players.assign(everyone.begin() + static_cast<std::ptrdiff_t>(from), everyone.begin() + static_cast<std::ptrdiff_t>(to));
        sh.port = gateways[static_cast<std::size_t>(k)];
        const bool played = play_all(sh, threads, in_flight, limit_s, [&](int phase) {
          char c = phase == 0 ? 'S' : 'J';
          if (write(up[1], &c, 1) != 1) _exit(1);
          if (phase == 0 && read(down[0], &c, 1) != 1) _exit(1);
        });
        save_share(sh, played, kid.out);
        char c = 'D';
        _exit(write(up[1], &c, 1) == 1 ? 0 : 1);
      }
      close(up[1]);
      close(down[0]);
      kid.up = up[0];
      kid.down = down[1];
    }
    // The load of the sockets and joins is taken when the game starts, once the idle backends
    // have had their 10 s to report theirs.
    std::thread start_sampler([&] {
      const std::int64_t wait_us = start_ms * 1000 - 200'000 - unix_us();
      if (wait_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
      at_start = sample();
    });
    auto all_say = [&](char expected) {
      for (auto& kid : kids) {
        char c = 0;
        if (read(kid.up, &c, 1) != 1 || c != expected) return false;
      }
      return true;
    };
    ok = all_say('S');
    connect_s = elapsed_s();
    for (auto& kid : kids) {
      char c = 'J';
      ok = write(kid.down, &c, 1) == 1 && ok;
    }
    ok = all_say('J') && ok;
    join_s = elapsed_s() - connect_s;
    ok = all_say('D') && ok;
    start_sampler.join();
    for (auto& kid : kids) {
      int st = 0;
      waitpid(kid.pid, &st, 0);
      ok = load_share(sh, kid.out) && WIFEXITED(st) && WEXITSTATUS(st) == 0 && ok;
      // Each gateway's own figure, to tell one slow gateway from a slow cluster.
      Shared one;
      one.delay_us.resize(sh.delay_us.size());
      one.due_ms.resize(sh.due_ms.size());
      if (load_share(one, kid.out)) {
        std::vector<std::int64_t> worst;
        for (const auto& r : one.delay_us)
          if (!r.empty()) worst.push_back(*std::max_element(r.begin(), r.end()));
        std::printf("gateway %d: %d players, %d told the game ended; last player per question p50 %.2f ms, p99 %.2f ms\n",
                    gateways[static_cast<std::size_t>(&kid - kids.data())], one.joined.load(), one.finished.load(),
                    percentile(worst, 0.5), percentile(worst, 0.99));
      }
      close(kid.up);
      close(kid.down);
    }
  }
  if (!ok) std::fprintf(stderr, "stopped at the time limit (%.0f s) or a share failed\n", limit_s);

  std::vector<std::int64_t> last, all;
  int complete_rounds = 0;
  for (const auto& r : sh.delay_us) {
    if (r.empty()) continue;
    all.insert(all.end(), r.begin(), r.end());
    last.push_back(*std::max_element(r.begin(), r.end()));
    complete_rounds += static_cast<int>(r.size()) == sh.joined.load() ? 1 : 0;
  }
  std::printf("players %d (joined %d, join failures %d, socket failures %d), rounds %d (%d reached every player), ",
              clients, sh.joined.load(), sh.join_failed.load(), sh.failed.load(), rounds, complete_rounds);
  if (cluster) std::printf("%d gateways, %d joins in flight each\n", shares, in_flight);
  else std::printf("server threads %d\n", server_threads);
  if (!sh.first_join_error.empty()) std::printf("first join failure: %s\n", sh.first_join_error.c_str());
  if (sh.finished + sh.failed < sh.joined)
    std::printf("%d players never heard that their game ended\n", sh.joined.load() - sh.finished.load() - sh.failed.load());
  if (sh.errors > 0) std::printf("%ld error messages to players; the first: %s\n", sh.errors.load(), sh.first_error.c_str());
  std::printf("sockets opened and greeted: %.2f s (%.0f a second)\n", connect_s, sh.greeted.load() / std::max(connect_s, 1e-9));
  std::printf("joins: %.2f s (%.0f a second), each answered in p50 %.2f ms, p99 %.2f ms; %ld joined-player pushes received "
              "(%.1f per player)\n",
              join_s, sh.joined.load() / std::max(join_s, 1e-9), percentile(sh.join_us, 0.5), percentile(sh.join_us, 0.99),
              sh.recent_pushes.load(), static_cast<double>(sh.recent_pushes.load()) / std::max(1, sh.connected.load()));
  std::printf("last player per question: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", percentile(last, 0.5),
              percentile(last, 0.99), percentile(last, 1.0));
  std::printf("every arrival (%zu): p50 %.2f ms, p99 %.2f ms\n", all.size(), percentile(all, 0.5), percentile(all, 0.99));
  std::printf("last player by question (ms):");
  for (auto v : last) std::printf(" %.0f", static_cast<double>(v) / 1000.0);
  std::printf("\n");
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
  if (!cluster)
    std::printf("server RSS: %ld KiB before sockets, %ld KiB with %d sockets, %ld KiB after the joins, %ld KiB after the game; "
                "%.1f KiB per connection\n",
                rss_start, rss_sockets, open, rss_joined, rss_game, static_cast<double>(rss_sockets - rss_start) / open);

  if (cluster) {
    // Idle backends report their counters up to 10 s late.
    std::this_thread::sleep_for(std::chrono::seconds(11));
    const Load after = sample();
    const double before_s = static_cast<double>(at_start.at_us - before.at_us) / 1e6;
    const double game_s = static_cast<double>(after.at_us - at_start.at_us) / 1e6 - 11.0;
    std::printf("load: %.0f s before the game (sockets, joins, the countdown's rest), %.0f s of game\n", before_s, game_s);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      long rss = 0;
      for (auto pid : groups[g].second) rss += std::max(0L, rss_kib(pid));
      const double pre = at_start.cpu[g] - before.cpu[g], game = after.cpu[g] - at_start.cpu[g];
      std::printf("  %s: %.1f CPU s before the game, %.1f CPU s in the game (%.0f%% of a core); %ld KiB resident\n",
                  groups[g].first.c_str(), pre, game, 100.0 * game / std::max(game_s, 1e-9), rss);
    }
    struct Span {
      const char* what;
      const Load* from;
      const Load* to;
      double secs;
    };
    const Span spans[] = {{"before the game", &before, &at_start, before_s}, {"in the game", &at_start, &after, game_s}};
    auto varz_delta = [](const json& a, const json& b, const char* key) {
      return (a.is_object() ? a.value(key, 0LL) : 0LL) - (b.is_object() ? b.value(key, 0LL) : 0LL);
    };
    if (after.varz.is_object() && before.varz.is_object()) {
      for (const auto& [what, from, to, secs] : spans)
        std::printf("  NATS %s: %lld messages in (%.1f MB), %lld out (%.1f MB), %.0f in a second\n", what,
                    varz_delta(to->varz, from->varz, "in_msgs"), static_cast<double>(varz_delta(to->varz, from->varz, "in_bytes")) / 1e6,
                    varz_delta(to->varz, from->varz, "out_msgs"),
                    static_cast<double>(varz_delta(to->varz, from->varz, "out_bytes")) / 1e6,
                    static_cast<double>(varz_delta(to->varz, from->varz, "in_msgs")) / std::max(secs, 1e-9));
      std::printf("  NATS: slow consumers %lld, memory %.1f MB\n", after.varz.value("slow_consumers", 0LL),
                  static_cast<double>(after.varz.value("mem", 0LL)) / 1e6);
    } else if (nats_monitor > 0) {
      std::printf("  NATS: no answer from its monitoring port %d\n", nats_monitor);
    }
#ifdef VARNELO_CLUSTER
    if (after.pg.size() == std::size(kPgCounters) && before.pg.size() == after.pg.size() && at_start.pg.size() == after.pg.size()) {
      for (const auto& [what, from, to, secs] : spans) {
        std::printf("  PostgreSQL %s:", what);
        for (std::size_t i = 0; i < after.pg.size(); ++i) std::printf(" %s %lld", kPgCounters[i], to->pg[i] - from->pg[i]);
        std::printf(" (%.0f commits a second)\n", static_cast<double>(to->pg[0] - from->pg[0]) / std::max(secs, 1e-9));
      }
    } else {
      std::printf("  PostgreSQL: pg_stat_database could not be read\n");
    }
#endif
  }
  return ok && sh.failed == 0 && sh.join_failed == 0 ? 0 : 1;
}
