// What a hostile peer does to the connections themselves: holds them idle by the hundred,
// sends a header with two lengths, floods a socket with frames that are not messages. The
// server closes what it must and goes on serving everyone else.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "server/clock.hpp"
#include "server/server.hpp"
#include "server/session_record.hpp"
#include "server/store.hpp"
#include "server/test_client.hpp"
#include "server/live_server.hpp"

namespace varnelo::server {
namespace {

using nlohmann::json;
using testing::http_request;
using testing::WsClient;
using namespace std::chrono_literals;

using testing::env;
using testing::fresh_dir;

// A plain TCP connection, for bytes no well-behaved client would send.
class Raw {
public:
  explicit Raw(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) close();
  }
  ~Raw() { close(); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;
  bool ok() const { return fd_ >= 0; }
  void send(const std::string& bytes) {
    for (std::size_t at = 0; fd_ >= 0 && at < bytes.size();) {
      const auto n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  // Reads what arrives; true once the server has closed the connection, false when it is
  // still open at the deadline.
  bool read_until_closed(std::chrono::milliseconds within = 10s) {
    for (auto until = std::chrono::steady_clock::now() + within; fd_ >= 0;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[65536];
      const auto n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return true;
      got_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Reads up to the end of a response header (or the close).
  std::string header(std::chrono::milliseconds within = 10s) {
    for (auto until = std::chrono::steady_clock::now() + within;
         got_.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const auto n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      got_.append(buf, static_cast<std::size_t>(n));
    }
    return got_;
  }
  const std::string& got() const { return got_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

private:
  int fd_;
  std::string got_;
};

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A client frame: masked (with a zero key, so the payload goes as it is).
std::string frame(unsigned char first, const std::string& payload = "") {
  std::string f;
  f += static_cast<char>(first);
  f += static_cast<char>(0x80 | payload.size());  // short payloads only
  f += std::string(4, '\0');
  return f + payload;
}

class ConnectionTest : public testing::LiveServer {
protected:
  void start(Settings s) { LiveServer::start(std::move(s), &clock_, "conn"); }
  bool answers(WsClient& ws, const json& rec) {
    ws.send(env("GET_ACTIVE_LOBBIES", {{"playerId", rec["member-id"]}}));
    return ws.wait_for("LOBBY_DATA", 5s).has_value();
  }
};

TEST_F(ConnectionTest, IdleConnectionsAreCappedAndTimedOutWhileSignedInSocketsGoOn) {
  Settings s;
  s.max_connections = 16;
  s.signed_in_reserve_percent = 25;  // 12 places for connections that are not signed-in sockets
  s.header_timeout_ms = 300;
  start(s);
  const json a = session("Ana"), b = session("Ben");
  auto first = greeted(a), second = greeted(b);

  // Idle, and sending a header a byte at a time that never ends.
  std::vector<std::unique_ptr<Raw>> idle;
  for (int i = 0; i < 30; ++i) {
    idle.push_back(std::make_unique<Raw>(port_));
    ASSERT_TRUE(idle.back()->ok());
    if (i % 2) idle.back()->send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
  }
  // Those past the cap are closed at once, the others once their header is late.
  for (auto& r : idle) EXPECT_TRUE(r->read_until_closed());
  EXPECT_TRUE(answers(*first, a));
  EXPECT_TRUE(answers(*second, b));
  // The places are free again (the server gives each back just after closing it): REST and
  // a new socket work.
  bool served = false;
  for (auto until = std::chrono::steady_clock::now() + 5s; !served && std::chrono::steady_clock::now() < until;)
    served = http_request(port_, "GET", "/", "").status == 200;
  EXPECT_TRUE(served);
  const json c = session("Cai");
  auto third = greeted(c);
  EXPECT_TRUE(answers(*third, c));
}

// A socket whose member signed in leaves the places of connections that are not; when those
// are full, the connection that has waited longest for its header makes way for a new one.
TEST_F(ConnectionTest, IdleConnectionsMakeWayAndSignedInSocketsKeepTheirPlaces) {
  Settings s;
  s.max_connections = 10;
  s.signed_in_reserve_percent = 50;  // 5 places for connections that are not signed-in sockets
  s.header_timeout_ms = 60'000;
  start(s);
  std::vector<json> recs;
  std::vector<std::unique_ptr<WsClient>> sockets;
  for (const char* name : {"Ana", "Ben", "Cai", "Dan"}) {
    recs.push_back(session(name));
    sockets.push_back(greeted(recs.back()));
  }
  std::vector<std::unique_ptr<Raw>> idle;
  for (int i = 0; i < 5; ++i) idle.push_back(std::make_unique<Raw>(port_));
  EXPECT_TRUE(answers(*sockets[0], recs[0]));  // the five are accepted and waiting by now
  // A request on a sixth: one idle connection (the first, unless its loop was slow to take
  // it up) goes without a word, and the request is answered.
  const std::string get = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  Raw asks(port_);
  asks.send(get);
  EXPECT_TRUE(asks.read_until_closed());
  EXPECT_NE(asks.got().find("200 OK"), std::string::npos) << asks.got();
  int served = 0, dropped = 0;
  for (auto& r : idle) {
    r->send(get);
    EXPECT_TRUE(r->read_until_closed());
    served += r->got().find("200 OK") != std::string::npos;
    dropped += r->got().empty();
  }
  EXPECT_EQ(served, 4);
  EXPECT_EQ(dropped, 1);
  for (std::size_t i = 0; i < sockets.size(); ++i) EXPECT_TRUE(answers(*sockets[i], recs[i]));
}

TEST_F(ConnectionTest, ALengthOtherThanPlainIsRefusedAndNothingAfterItIsRead) {
  start(Settings{});
  const std::string token = session("Ana")["token"];
  const std::string next = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  struct Case {
    const char* fields;
    const char* body;
  };
  const Case cases[] = {
      {"Transfer-Encoding: gzip\r\nContent-Length: 2\r\n", "{}"},
      {"Content-Length: 2\r\nTransfer-Encoding: gzip\r\n", "{}"},
      {"Transfer-Encoding: chunked\r\nContent-Length: 7\r\n", "2\r\n{}\r\n0\r\n\r\n"},
      {"Transfer-Encoding: identity\r\n", "{}"},
      {"Transfer-Encoding: gzip, chunked\r\n", "2\r\n{}\r\n0\r\n\r\n"},
      {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", "2\r\n{}\r\n0\r\n\r\n"},
  };
  for (const auto& c : cases) {
    Raw r(port_);
    r.send(std::string("POST /game-writer/api/game/api-logs HTTP/1.1\r\nHost: 127.0.0.1\r\ntoken: ") + token + "\r\n" +
           c.fields + "\r\n" + c.body + next);
    EXPECT_TRUE(r.read_until_closed()) << c.fields;
    EXPECT_EQ(r.got().rfind("HTTP/1.1 400", 0), 0u) << c.fields << r.got();
    EXPECT_EQ(count_of(r.got(), "HTTP/1.1 "), 1) << c.fields << r.got();
  }
  // Chunked alone is read as before, and the connection serves the next request.
  Raw r(port_);
  r.send(std::string("POST /game-writer/api/game/api-logs HTTP/1.1\r\nHost: 127.0.0.1\r\ntoken: ") + token +
         "\r\nTransfer-Encoding: chunked\r\n\r\n" + "c\r\n{\"data\":[1]}\r\n0\r\n\r\n" +
         "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(r.read_until_closed());
  EXPECT_EQ(count_of(r.got(), "HTTP/1.1 200"), 2) << r.got();
  EXPECT_EQ(server_->store().monitoring_count(), 1);
}

TEST_F(ConnectionTest, EveryFrameCountsTowardsTheSocketsRate) {
  Settings s;
  s.ws_frames_per_second = 20;
  start(s);
  const json rec = session("Ana");
  const std::string token = rec["token"];
  struct Case {
    const char* what;
    std::string opening;
    std::string each;
  };
  const Case cases[] = {
      {"pings", "", frame(0x89, "hi")},
      {"empty pings", "", frame(0x89)},
      {"pongs", "", frame(0x8a)},
      {"empty continuations", frame(0x01), frame(0x00)},
  };
  for (const auto& c : cases) {
    Raw r(port_);
    r.send("GET /socket HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\ntoken: " + token + "\r\n\r\n");
    ASSERT_NE(r.header().find(" 101 "), std::string::npos) << r.got();
    std::string flood = c.opening;
    for (int i = 0; i < 400; ++i) flood += c.each;
    r.send(flood);
    EXPECT_TRUE(r.read_until_closed()) << c.what;
  }
  // A socket that keeps to the rate stays.
  auto ws = greeted(rec);
  EXPECT_TRUE(answers(*ws, rec));
  EXPECT_FALSE(ws->closed());
}

// The real program under a small open-files limit, with a cap that the limit cannot hold:
// accepting fails, and the server pauses instead of trying again at once.
TEST(AcceptTest, FailingAcceptsPauseRatherThanSpinAndTheServerRecovers) {
#ifdef VARNELO_SANITIZED
  GTEST_SKIP() << "a sanitized server's own checks need the descriptors this case uses up";
#endif
  const auto dir = fresh_dir("accept");
  std::filesystem::create_directories(dir);
  const auto log = dir / "log", config = dir / "settings.json";
  std::ofstream(config) << R"({"maxConnections": 1000, "headerTimeoutMs": 60000, "acceptBackoffMs": 200})";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string cmd = std::string("ulimit -n 64 && exec ") + VARNELO_SERVER_EXE + " --port 0 --profile fast --data '" +
                            (dir / "data").string() + "' --config '" + config.string() + "' >'" + log.string() + "' 2>&1";
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  auto read_log = [&] {
    std::ifstream in(log);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  };
  auto wait_for = [&](const std::string& text) {
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
      if (read_log().find(text) != std::string::npos) return true;
      std::this_thread::yield();
    }
    return false;
  };
  ASSERT_TRUE(wait_for("connections at most")) << read_log();
  const std::string text = read_log();
  const auto at = text.find("127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << text;
  const int port = std::stoi(text.substr(at + 10));
  EXPECT_NE(text.find("open files 64"), std::string::npos) << text;

  std::vector<std::unique_ptr<Raw>> flood;
  for (int i = 0; i < 120; ++i) flood.push_back(std::make_unique<Raw>(port));
  EXPECT_TRUE(wait_for("accepting a connection failed")) << read_log();
  // CPU time the server spends over a second and a half of waiting: near none when it pauses,
  // all of it when it spins (a loaded machine can only make the figure smaller).
  auto cpu_ticks = [pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::ostringstream read;
    read << stat.rdbuf();
    const std::string all = read.str();
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stoll(field);
      if (i == 15) stime = std::stoll(field);
    }
    return utime + stime;
  };
  const long long before = cpu_ticks();
  const auto began = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - began < 1500ms) std::this_thread::yield();
  const long long used = cpu_ticks() - before;
  const long long per_second = ::sysconf(_SC_CLK_TCK);
  EXPECT_LT(used, per_second * 3 / 10) << "ticks of CPU over 1.5 s";

  flood.clear();
  bool served = false;
  for (auto until = std::chrono::steady_clock::now() + 20s; !served && std::chrono::steady_clock::now() < until;)
    served = http_request(port, "GET", "/", "").status == 200;
  EXPECT_TRUE(served) << read_log();
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace varnelo::server
