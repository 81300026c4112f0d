/*
 * Checks WebSocketClient against a local TestServer: opening, echo order, close codes, time-outs,
 * pings, sends from several threads, failed connects and destruction. Handlers run on the client's
 * io thread, so they record what they see in a Log through its Waiter, and the test thread blocks
 * on a condition over those records. An attempt that ends, whether it opened or not, is reported
 * by a close, and after that the same client can connect again.
 */
#include "engine/net/websocket_client.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <thread>
#include <vector>

#include "support/net_support.hpp"
#include "support/test_server.hpp"

namespace {

using engine::WebSocketClient;
using engine::WebSocketHandlers;
using engine::WebSocketOptions;
using namespace std::chrono_literals;

// What a client's handlers saw, in order, with the thread they ran on.
struct Log {
  // The handlers change the fields below inside w.update, and the wait helpers test them through
  // w.wait. A test that reads several fields while the client may still be running takes w.lock()
  // first.
  test_support::Waiter w;
  int opens = 0;
  std::vector<std::string> messages;
  std::vector<std::string> errors;
  std::optional<std::pair<int, std::string>> closed;
  // Counted apart from closed, which keeps only the latest close, so that a repeated close or a
  // later round can be told apart.
  int closes = 0;
  std::vector<std::thread::id> threads;

  WebSocketHandlers handlers() {
    WebSocketHandlers hs;
    hs.on_open = [this] { w.update([&] { ++opens, threads.push_back(std::this_thread::get_id()); }); };
    hs.on_message = [this](const std::string& m) { w.update([&] { messages.push_back(m); }); };
    hs.on_error = [this](const std::string& e) { w.update([&] { errors.push_back(e); }); };
    hs.on_close = [this](int code, const std::string& reason) {
      w.update([&] {
        closed = {code, reason};
        ++closes;
        threads.push_back(std::this_thread::get_id());
      });
    };
    return hs;
  }
  // A close also ends the wait, so a failed connect gives false at once instead of using up the
  // time limit.
  bool wait_open() { return w.wait([&] { return opens > 0 || closed.has_value(); }) && opens > 0; }
  bool wait_closed() { return w.wait([&] { return closed.has_value(); }); }
  bool wait_messages(std::size_t n) { return w.wait([&] { return messages.size() >= n; }); }
};

struct WsFixture : ::testing::Test {
  test_support::TestServer server;
  std::string base = "ws://127.0.0.1:" + std::to_string(server.port());
};

TEST_F(WsFixture, OpensEchoesInOrderAndClosesNormally) {
  Log log;
  WebSocketClient ws(log.handlers());
  EXPECT_EQ(ws.state(), WebSocketClient::State::Closed);
  ASSERT_TRUE(ws.connect(base + "/game?room=1", {{"token", "secret-token"}, {"vNo", "3"}}));
  EXPECT_FALSE(ws.connect(base + "/game")) << "a second attempt while one is under way";
  ASSERT_TRUE(log.wait_open());
  EXPECT_TRUE(ws.is_open());
  EXPECT_EQ(ws.url(), base + "/game?room=1");
  // The server keeps header names in lower case, so vNo is found as vno.
  auto seen = server.last_upgrade_headers();
  EXPECT_EQ(seen["token"], "secret-token");
  EXPECT_EQ(seen["vno"], "3");

  for (const char* m : {"one", "two", "three"}) ws.send(m);
  ASSERT_TRUE(log.wait_messages(3));
  ws.close(WebSocketClient::kNormalClosure);
  ASSERT_TRUE(log.wait_closed());
  std::lock_guard guard(log.w.lock());
  EXPECT_EQ(log.messages, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(log.closed->first, 1000) << log.closed->second;
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(ws.state(), WebSocketClient::State::Closed);
  for (auto id : log.threads) EXPECT_NE(id, std::this_thread::get_id()) << "handlers run on the io thread";
}

// One Log serves all the rounds, so its counts add up: round 2 waits for the second open, the
// second message and the second close. wait_open would not do here, since opens is already 1 by
// then. The wait for the close must precede the next connect, which is refused while a connection
// is under way.
TEST_F(WsFixture, ReconnectsAfterAClose) {
  Log log;
  WebSocketClient ws(log.handlers());
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(ws.connect(base + "/"));
    ASSERT_TRUE(log.w.wait([&] { return log.opens == round; }));
    ws.send("ping " + std::to_string(round));
    ASSERT_TRUE(log.wait_messages(static_cast<std::size_t>(round)));
    ws.send("drop");
    ASSERT_TRUE(log.w.wait([&] { return log.closes == round; }));
  }
  EXPECT_EQ(log.messages.back(), "ping 3");
}

TEST_F(WsFixture, ServerCloseCodesAndDroppedLinks) {
  struct Case {
    std::string send;
    int code;
    bool error;
  };
  // The server treats these messages as commands. close:4001 makes it close with code 4001 and the
  // reason "bye", while drop cuts the link without a close frame, which the client reports as an
  // error followed by 1006.
  for (const Case& c : {Case{"close:1000", 1000, false}, Case{"close:1001", 1001, false},
                        Case{"close:4001", 4001, false}, Case{"drop", 1006, true}}) {
    SCOPED_TRACE(c.send);
    Log log;
    WebSocketClient ws(log.handlers());
    ws.connect(base + "/");
    ASSERT_TRUE(log.wait_open());
    ws.send(c.send);
    ASSERT_TRUE(log.wait_closed());
    std::lock_guard guard(log.w.lock());
    EXPECT_EQ(log.closed->first, c.code) << log.closed->second;
    if (!c.error) {
      EXPECT_EQ(log.closed->second, "bye");
    }
    EXPECT_EQ(log.errors.empty(), !c.error);
    EXPECT_EQ(log.closes, 1);
  }
}

// The /silent endpoint answers nothing, not even pings, so the client itself must give up after
// 400 ms and name the idle time-out in the close reason.
TEST_F(WsFixture, ASilentPeerIsClosedAsAbnormalByTheIdleTimeOut) {
  Log log;
  WebSocketOptions opts;
  opts.idle_timeout = 400ms;
  WebSocketClient ws(log.handlers(), opts);
  ws.connect(base + "/silent");
  ASSERT_TRUE(log.wait_open());
  ASSERT_TRUE(log.wait_closed());
  EXPECT_EQ(log.closed->first, 1006);
  EXPECT_NE(log.closed->second.find("idle"), std::string::npos) << log.closed->second;
}

TEST_F(WsFixture, AQuietButHealthyPeerStaysOpen) {
  // The keep-alive pings at half the idle time get answers, so silence alone is not death.
  Log log;
  WebSocketOptions opts;
  opts.idle_timeout = 300ms;
  WebSocketClient ws(log.handlers(), opts);
  ws.connect(base + "/");
  ASSERT_TRUE(log.wait_open());
  // The wait is expected to run out. One second spans more than three idle periods of 300 ms, so
  // an unanswered keep-alive would have closed the link by then.
  EXPECT_FALSE(log.w.wait([&] { return log.closed.has_value(); }, 1.0));
  EXPECT_TRUE(ws.is_open());
}

// Four pings share one result list. The one sent before connecting gives false first, the two to
// the echoing server give true, and the one to the silent server gives false after its 300 ms
// limit, so it lands last.
TEST_F(WsFixture, PingsLearnWhetherThePongCame) {
  test_support::Waiter w;
  std::vector<bool> results;
  auto record = [&](bool pong) { w.update([&] { results.push_back(pong); }); };

  Log log;
  WebSocketOptions opts;
  opts.pong_timeout = 300ms;
  WebSocketClient echo(log.handlers(), opts);
  echo.ping("", record);  // not open yet: no pong can come
  echo.connect(base + "/");
  ASSERT_TRUE(log.wait_open());
  echo.ping("", record);
  echo.ping("hello", record);

  Log silent_log;
  WebSocketClient silent(silent_log.handlers(), opts);
  silent.connect(base + "/silent");
  ASSERT_TRUE(silent_log.wait_open());
  silent.ping("anyone?", record);
  ASSERT_TRUE(w.wait([&] { return results.size() == 4; }));
  std::lock_guard guard(w.lock());
  EXPECT_EQ(std::count(results.begin(), results.end(), true), 2);
  EXPECT_FALSE(results.front());
  EXPECT_FALSE(results.back());
}

// Messages from different threads may interleave freely, but each thread's own numbers must arrive
// in order. next[t] holds the number expected from thread t: for "2:7" the 7 is compared with
// next[2], which then becomes 8.
TEST_F(WsFixture, SendsFromManyThreadsAllLeaveInEachThreadsOrder) {
  Log log;
  WebSocketClient ws(log.handlers());
  ws.connect(base + "/");
  ASSERT_TRUE(log.wait_open());
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) ws.send(std::to_string(t) + ":" + std::to_string(i));
    });
  for (auto& s : senders) s.join();
  ASSERT_TRUE(log.wait_messages(kThreads * kEach));
  std::lock_guard guard(log.w.lock());
  std::vector<int> next(kThreads, 0);
  for (const auto& m : log.messages) {
    int t = std::stoi(m.substr(0, m.find(':')));
    EXPECT_EQ(std::stoi(m.substr(m.find(':') + 1)), next[static_cast<std::size_t>(t)]++) << m;
  }
}

// A port whose listener never accepts: TCP connects, the upgrade is never answered.
struct Unanswering {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  Unanswering() {
    // The port stays 0, so the system picks a free one and getsockname reads it back. The kernel
    // completes TCP connects for a listening socket by itself, so clients get through although
    // accept is never called.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 4);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // The socket address holds the port in network byte order.
    port = ntohs(addr.sin_port);
  }
  ~Unanswering() { ::close(fd); }
};

TEST(WebSocketConnect, FailuresEndInErrorThenAbnormalClose) {
  Unanswering mute;
  struct Case {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string error_part;
  };
  // The cases cover a refused connect, an upgrade that gets no answer, a wrong scheme, user info
  // in the address, a port above 65535, and a header value with a line break.
  const std::vector<Case> cases = {
      {"ws://127.0.0.1:" + std::to_string(test_support::closed_port()) + "/", {}, "connect failed"},
      {"ws://127.0.0.1:" + std::to_string(mute.port) + "/", {}, "timed out"},
      {"http://127.0.0.1/", {}, "invalid WebSocket address"},
      {"ws://user@127.0.0.1/", {}, "invalid WebSocket address"},
      {"ws://127.0.0.1:99999/", {}, "invalid WebSocket address"},
      {"ws://127.0.0.1:1/", {{"token", "x\r\nInjected: 1"}}, "invalid upgrade header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Log log;
    WebSocketOptions opts;
    // Keeps the case with the mute listener short.
    opts.connect_timeout = 300ms;
    WebSocketClient ws(log.handlers(), opts);
    // connect returns true even for an address it cannot use; the failure arrives through on_error
    // and then on_close.
    ASSERT_TRUE(ws.connect(c.url, c.headers));
    ASSERT_TRUE(log.wait_closed());
    std::lock_guard guard(log.w.lock());
    EXPECT_EQ(log.opens, 0);
    EXPECT_EQ(log.closed->first, 1006);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find(c.error_part), std::string::npos) << log.errors[0];
    EXPECT_EQ(ws.state(), WebSocketClient::State::Closed);
  }
}

// Giving up an attempt on request still ends in a 1006 close, but without an error, since nothing
// failed.
TEST(WebSocketConnect, ClosingWhileConnectingAbandonsTheAttempt) {
  Unanswering mute;
  Log log;
  WebSocketClient ws(log.handlers());
  ws.connect("ws://127.0.0.1:" + std::to_string(mute.port) + "/");
  ws.close();
  ASSERT_TRUE(log.wait_closed());
  EXPECT_EQ(log.closed->first, 1006);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_TRUE(ws.connect("ws://127.0.0.1:" + std::to_string(mute.port) + "/")) << "free for a new attempt";
}

TEST_F(WsFixture, NoHandlerRunsOnceTheClientIsGone) {
  auto log = std::make_shared<Log>();
  std::atomic<bool> gone{false};
  std::atomic<int> late_calls{0};
  WebSocketHandlers hs = log->handlers();
  // Replaces the logging handler. A close that arrives before or during destruction is allowed;
  // only one that comes after gone is set counts as late.
  hs.on_close = [&](int, const std::string&) {
    if (gone) ++late_calls;
  };
  {
    WebSocketClient ws(hs);
    ws.connect(base + "/");
    ASSERT_TRUE(log->wait_open());
    ws.send("drop");
  }
  // Set once the destructor has returned. The sleep then gives a stray handler time to show
  // itself.
  gone = true;
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(late_calls.load(), 0);
}

}  // namespace
