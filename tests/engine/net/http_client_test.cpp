/*
 * Runs engine::HttpClient against local test servers and checks the result kind, status, curl
 * code, error text and body that come back. Callbacks arrive only while frames are stepped on the
 * main thread, so a test has to step the headless engine, through step_until or h.step(), to see
 * an answer. The fixture tests mostly go through fetch, which turns one request into a plain
 * return value. The tests outside the fixture build their own engine, server and client, because
 * they depend on the client's lifetime, a body cap or the number of open connections.
 */
#include "engine/net/http_client.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_http.hpp"
#include "support/net_support.hpp"
#include "support/test_server.hpp"

namespace {

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::HttpResult;
using test_support::step_until;

// The defaults give an empty body, no extra headers and a timeout of 0, which means no time limit.
HttpRequest make(std::string method, std::string url, std::string body = {}, int timeout = 0,
                 engine::HttpHeaders headers = {}) {
  HttpRequest r;
  r.method = std::move(method);
  r.url = std::move(url);
  r.body = std::move(body);
  r.timeout_seconds = timeout;
  r.headers = std::move(headers);
  return r;
}

// Member order matters: base is built from server.port(), so server must come before it.
// Destruction runs in reverse, so the client goes before the server and the engine it works with.
struct HttpFixture : ::testing::Test {
  engine::Headless h;
  test_support::TestServer server;
  HttpClient client;
  std::string base = "http://127.0.0.1:" + std::to_string(server.port());

  // Sends one request and runs frames until its callback ran on this (the main) thread.
  HttpResponse fetch(HttpRequest req, HttpClient::WorkerParse parse = {}) {
    std::optional<HttpResponse> got;
    std::thread::id called_on;
    auto done = [&](HttpResponse r) {
      called_on = std::this_thread::get_id();
      got = std::move(r);
    };
    if (parse) {
      client.request(std::move(req), std::move(parse), done);
    } else {
      client.request(std::move(req), done);
    }
    // No frame has been stepped since the request was sent, so even an instant answer must still
    // be waiting here.
    EXPECT_FALSE(got) << "the callback must wait for a frame";
    EXPECT_TRUE(step_until(h, [&] { return got.has_value(); }));
    // A default thread id equals no running thread, so this also fails when the callback never
    // ran.
    EXPECT_EQ(called_on, std::this_thread::get_id());
    // EXPECT does not stop the function, so got may still be empty here; the blank response lets
    // the caller's own checks fail instead of reading an empty optional.
    return got.value_or(HttpResponse{});
  }
};

TEST_F(HttpFixture, MethodsCarryHeadersAndBodies) {
  struct Case {
    const char* method;
    std::string body;
  };
  for (const Case& c : {Case{"GET", ""}, Case{"POST", R"({"a":1})"}, Case{"PATCH", R"({"b":"\u00e9"})"},
                        Case{"POST", ""}}) {
    // The inner parentheses make a std::string first; adding " " straight to the const char*
    // method would not compile.
    SCOPED_TRACE(c.method + (" " + c.body));
    HttpRequest req;
    req.method = c.method;
    req.url = base + "/echo";
    req.body = c.body;
    req.timeout_seconds = 5;
    req.headers = {{"Content-Type", "application/json"}, {"token", "t-123"}, {"vNo", "7"}};
    HttpResponse r = fetch(req);
    ASSERT_EQ(r.result, HttpResult::Success) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.curl_code, 0);
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.header("x-served-by"), "test");
    auto doc = nlohmann::json::parse(r.text());
    EXPECT_EQ(doc["method"], c.method);
    EXPECT_EQ(doc["body"], c.body);
    EXPECT_EQ(doc["headers"]["token"], "t-123");
    // The echo reports header names in lower case, so the "vNo" that was sent is looked up as
    // "vno".
    EXPECT_EQ(doc["headers"]["vno"], "7");
    EXPECT_EQ(doc["headers"]["content-type"], "application/json");
    // No "100 Continue" round trip is asked for.
    EXPECT_FALSE(doc["headers"].contains("expect"));
  }
  // Keep-alive: every request above went over the one connection.
  EXPECT_EQ(server.accepted(), 1);
}

TEST_F(HttpFixture, ErrorStatusesKeepTheirBodies) {
  struct Case {
    std::string path;
    long status;
    std::string body;
  };
  for (const Case& c : {Case{"/status/400", 400, R"({"success":false,"message":"m","display":true})"},
                        Case{"/status/404", 404, R"({"success":false,"message":"m","display":true})"},
                        Case{"/html500", 500, "<html><body>oops</body></html>"}}) {
    SCOPED_TRACE(c.path);
    HttpResponse r = fetch(make("GET", base + c.path));
    EXPECT_EQ(r.result, HttpResult::ProtocolError);
    EXPECT_EQ(r.status, c.status);
    // The transfer itself worked, so the curl code stays 0 and only the HTTP status makes this an
    // error.
    EXPECT_EQ(r.curl_code, 0);
    EXPECT_EQ(r.text(), c.body);
    EXPECT_NE(r.error.find(std::to_string(c.status)), std::string::npos) << r.error;
    EXPECT_STREQ(engine::to_string(r.result), "ProtocolError");
  }
}

TEST_F(HttpFixture, TransportFailuresAreConnectionErrors) {
  struct Case {
    std::string url;
    int curl_code;
  };
  const std::string down = "http://127.0.0.1:" + std::to_string(test_support::closed_port()) + "/echo";
  // These are libcurl's codes: 7 for a refused connection, 1 for a scheme that is not allowed (a
  // file URL must not read the disk), and 3 for a malformed URL, here an IPv6 address without its
  // closing bracket.
  for (const Case& c : {Case{down, 7}, Case{"file:///etc/hostname", 1}, Case{"http://[::1/echo", 3}}) {
    SCOPED_TRACE(c.url);
    HttpResponse r = fetch(make("GET", c.url));
    EXPECT_EQ(r.result, HttpResult::ConnectionError);
    EXPECT_EQ(r.curl_code, c.curl_code) << r.error;
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.body.empty());
  }
}

TEST_F(HttpFixture, RedirectsAreFollowedOnlyToTheSameSchemeHostAndPort) {
  // The session token travels in a custom header, which libcurl keeps across redirects.
  const engine::HttpHeaders headers = {{"token", "t-secret"}};
  const std::string here = "127.0.0.1:" + std::to_string(server.port());
  // Four forms that stay on the same origin: a bare path, a full URL, a scheme in capitals, and a
  // chain of two redirects. The token must survive each of them.
  for (const std::string& path : std::vector<std::string>{"/redirect/302?/echo", "/redirect/307?" + base + "/echo",
                                  "/redirect/301?HTTP://" + here + "/echo", "/redirect/302?/redirect/303?/echo"}) {
    SCOPED_TRACE(path);
    HttpResponse r = fetch(make("GET", base + path, "", 5, headers));
    ASSERT_EQ(r.result, HttpResult::Success) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(nlohmann::json::parse(r.text())["headers"]["token"], "t-secret");
  }

  test_support::TestServer elsewhere;
  const std::string away = "127.0.0.1:" + std::to_string(elsewhere.port());
  // Each target differs in one way: another port, the same without a scheme, another host name for
  // the same machine, and another scheme. The last first redirects within the server and only then
  // away, so the check must hold at every hop, not just the first.
  for (const std::string& where : std::vector<std::string>{
           "http://" + away + "/echo", "//" + away + "/echo", "http://localhost:" + std::to_string(server.port()) + "/echo",
        "https://" + here + "/echo", "/redirect/302?http://" + away + "/echo"}) {
    SCOPED_TRACE(where);
    HttpResponse r = fetch(make("GET", base + "/redirect/302?" + where, "", 5, headers));
    EXPECT_EQ(r.result, HttpResult::ProtocolError);
    // A refused redirect hands back the redirect answer itself, hence its 302 rather than a status
    // of 0.
    EXPECT_EQ(r.status, 302);
    EXPECT_NE(r.error.find("redirect"), std::string::npos) << r.error;
    EXPECT_EQ(r.text().find("t-secret"), std::string::npos);
  }
  // Not one connection was opened to the other server, so the token cannot have reached it.
  EXPECT_EQ(elsewhere.accepted(), 0);
}

TEST_F(HttpFixture, TimeOutsInWholeSecondsWithZeroForNone) {
  // The answer takes 2.5 seconds against a limit of 1, which ends in libcurl's time-out code 28.
  HttpResponse late = fetch(make("GET", base + "/delay/2500", "", 1));
  EXPECT_EQ(late.result, HttpResult::ConnectionError);
  EXPECT_EQ(late.curl_code, 28) << late.error;

  HttpResponse waited = fetch(make("GET", base + "/delay/300", "", 0));
  EXPECT_EQ(waited.result, HttpResult::Success) << waited.error;
  EXPECT_EQ(waited.text(), "late");
}

TEST_F(HttpFixture, LargeBodiesAreParsedOnTheWorker) {
  const std::thread::id main = std::this_thread::get_id();
  std::thread::id parsed_on;
  // The parse step runs on the worker before the callback is handed over, so parsed_on is set by
  // the time fetch returns.
  HttpResponse r = fetch(make("GET", base + "/bytes/3000000"), [&](const HttpResponse& resp) {
    parsed_on = std::this_thread::get_id();
    std::size_t sum = 0;
    for (std::uint8_t b : resp.bytes()) sum += b;
    return std::any(sum);
  });
  ASSERT_EQ(r.result, HttpResult::Success) << r.error;
  EXPECT_NE(parsed_on, main);
  ASSERT_EQ(r.bytes().size(), 3000000u);
  std::size_t expected = 0;
  for (std::size_t i = 0; i < r.bytes().size(); ++i) {
    // Byte i is i % 251, a period that does not divide the usual buffer sizes. Losing a block of
    // 16384 bytes, for example, would shift the values after it by 69, so lost or swapped blocks
    // show up.
    ASSERT_EQ(r.bytes()[i], i % 251) << "at byte " << i;
    expected += i % 251;
  }
  // any_cast needs the exact stored type, which is the std::size_t of sum in the parse step;
  // another integer type would throw.
  EXPECT_EQ(std::any_cast<std::size_t>(r.parsed), expected);
}

TEST_F(HttpFixture, ParseFailuresAreDataProcessingErrorsAndKeepTheBody) {
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void.
  auto failing = [](const HttpResponse&) -> std::any { throw std::runtime_error("not a record"); };
  HttpResponse ok = fetch(make("GET", base + "/echo"), failing);
  EXPECT_EQ(ok.result, HttpResult::DataProcessingError);
  EXPECT_EQ(ok.error, "not a record");
  EXPECT_EQ(ok.status, 200);
  EXPECT_FALSE(ok.text().empty());
  EXPECT_FALSE(ok.parsed.has_value());

  // An error status stays a protocol error whatever its body parses to.
  HttpResponse bad = fetch(make("GET", base + "/html500"), failing);
  EXPECT_EQ(bad.result, HttpResult::ProtocolError);
}

TEST_F(HttpFixture, HeadersWithLineBreaksAreRefusedUnsent) {
  // A line break in a value would start a second header line, one in a name would split the line,
  // and an empty name is no header at all.
  for (auto header : {std::pair<std::string, std::string>{"token", "a\r\nX-Injected: 1"},
                      {"X-Bad\nName", "v"},
                      {"", "v"}}) {
    HttpResponse r = fetch(make("GET", base + "/echo", "", 0, {header}));
    EXPECT_EQ(r.result, HttpResult::DataProcessingError);
    EXPECT_EQ(r.status, 0);
  }
  // The requests were refused before a connection was even opened.
  EXPECT_EQ(server.accepted(), 0);
}

TEST_F(HttpFixture, ManyRequestsInFlightAllComeBack) {
  int done = 0;
  // i is captured by value because the callbacks run after the loop has moved on, and each must
  // match its own body. done needs no lock, as the callbacks run on the thread that steps the
  // frames.
  for (int i = 0; i < 20; ++i)
    client.request(make("POST", base + "/echo", std::to_string(i)), [&, i](HttpResponse r) {
      EXPECT_EQ(r.result, HttpResult::Success);
      EXPECT_EQ(nlohmann::json::parse(r.text())["body"], std::to_string(i));
      ++done;
    });
  EXPECT_TRUE(step_until(h, [&] { return done == 20; }));
  EXPECT_EQ(client.in_flight(), 0u);
}

TEST(HttpClientLifetime, CallbacksNeverRunAfterTheClientIsGone) {
  engine::Headless h;
  test_support::TestServer server;
  bool called = false;
  {
    HttpClient client;
    // One answers at once, so its hand-over is queued before the client goes.
    client.request(make("GET", "http://127.0.0.1:" + std::to_string(server.port()) + "/echo"),
                   [&](HttpResponse) { called = true; });
    client.request(make("GET", "http://127.0.0.1:" + std::to_string(server.port()) + "/delay/5000"),
                   [&](HttpResponse) { called = true; });
    // Sleeping steps no frames, so the first answer can arrive but its callback cannot run. The
    // second request is still under way when the client is destroyed at the end of this block.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // These frames give a leftover hand-over its chance to run, which would set called.
  for (int i = 0; i < 30; ++i) h.step();
  EXPECT_FALSE(called);
}

}  // namespace

namespace {

// Established connections of this process to a loopback port (the client's side only).
int connections_to(int port) {
  std::ifstream in("/proc/self/net/tcp");
  std::string line;
  // The first line holds the column titles.
  std::getline(in, line);
  int n = 0;
  char wanted[16];
  // The table writes ports as four upper-case hex digits after a colon, so port 8080 is matched as
  // ":1F90".
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    // State 01 is an established connection. Matching the remote address leaves out the server's
    // ends, which carry the port as their local one.
    if (state == "01" && remote.size() > 5 && remote.substr(remote.size() - 5) == wanted) ++n;
  }
  return n;
}

TEST(HttpClientBodies, AnAnswerPastItsCapStopsTheTransferAndFails) {
  engine::Headless h;
  auto streamed = std::make_shared<std::atomic<std::size_t>>(0);
  test_support::FakeHttp fake([&](const test_support::FakeRequest& r) {
    test_support::FakeReply reply;
    if (r.target == "/endless") {
      reply.stream = std::string(64 << 10, 'x');
      // The server offers 256 MiB, far over the cap, so the count of bytes streamed shows whether
      // the client stopped early or read to the end.
      reply.streamBytes = std::size_t{256} << 20;
      reply.streamed = streamed;
    } else if (r.target == "/declared") {
      reply.body = std::string(200 << 10, 'y');  // its Content-Length alone is too much
    } else {
      reply.body = std::string(100 << 10, 'z');
    }
    return reply;
  });
  HttpClient client;
  struct Case {
    const char* path;
    HttpResult result;
  };
  for (const Case& c : {Case{"endless", HttpResult::DataProcessingError}, Case{"declared", HttpResult::DataProcessingError},
                        Case{"fits", HttpResult::Success}}) {
    SCOPED_TRACE(c.path);
    HttpRequest req = make("GET", fake.base() + c.path);
    // The cap is 128 KiB, between the 100 KiB body that fits and the 200 KiB one that does not.
    req.max_body_bytes = 128 << 10;
    std::optional<HttpResponse> got;
    client.request(req, [&](HttpResponse r) { got = std::move(r); });
    ASSERT_TRUE(step_until(h, [&] { return got.has_value(); }, 30));
    EXPECT_EQ(got->result, c.result) << got->error;
    if (c.result == HttpResult::Success) {
      EXPECT_EQ(got->body.size(), std::size_t{100} << 10);
    } else {
      EXPECT_TRUE(got->body.empty()) << "a cut answer is not handed on";
      EXPECT_NE(got->error.find("larger than"), std::string::npos) << got->error;
    }
  }
  // The client hung up soon after the cap, not at the server's own limit.
  EXPECT_LT(streamed->load(), std::size_t{64} << 20);
}

TEST(HttpClientConnections, BurstsOfRequestsKeepFewIdleConnections) {
  engine::Headless h;
  test_support::TestServer server;
  HttpClient client;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/bytes/100";
  int most = 0;
  for (int round = 0; round < 6; ++round) {
    int done = 0;
    for (int i = 0; i < 16; ++i) client.request(make("GET", url), [&](HttpResponse r) {
      EXPECT_TRUE(r.ok()) << r.error;
      ++done;
    });
    ASSERT_TRUE(step_until(h, [&] { return done == 16; }));
    // The pool closes what it does not keep as the burst ends; under load the last close may
    // come a moment after the last answer, so the count is given until it settles.
    step_until(h, [&] { return connections_to(server.port()) <= 8; });
    // Counted afresh whether or not the wait above succeeded, so a pool that stays too large shows
    // its real number in the final check.
    most = std::max(most, connections_to(server.port()));
  }
  EXPECT_LE(most, 8);
}

}  // namespace
