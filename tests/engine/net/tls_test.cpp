/*
 * Puts one shared table of certificate cases through both HttpClient and WebSocketClient, so the
 * two must accept and refuse the same servers. Each case starts a TLS server with its certificate,
 * builds a client that is told of the local CA by file, by folder or not at all, and expects
 * either a full exchange or a failure before any data arrives.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/net/http_client.hpp"
#include "engine/net/websocket_client.hpp"
#include "support/net_support.hpp"
#include "support/test_server.hpp"

namespace {

using test_support::Certs;

engine::HttpRequest request_to(std::string url) {
  engine::HttpRequest r;
  r.url = std::move(url);
  r.timeout_seconds = 5;
  return r;
}

enum class Trust { None, File, Folder };

struct TlsCase {
  const char* name;
  // A pointer to member, so the table can be built without a Certs object; the tests resolve it
  // with certs.*c.cert.
  std::string Certs::*cert;
  std::string host;
  Trust trust;
  bool accepted;
};

// Fits any options type with ca_file and ca_path members. Trust::None leaves both at their
// defaults.
template <class Options>
Options trusting(Trust trust, const Certs& certs) {
  Options o;
  // The default folder stays in place beside an extra file; a folder replaces it.
  if (trust == Trust::File) o.ca_file = certs.ca;
  if (trust == Trust::Folder) o.ca_path = certs.ca_folder;
  return o;
}

// Apart from the untrusted CA case, the refused cases do trust the local CA, so the refusal must
// come from the certificate itself.
const std::vector<TlsCase>& cases() {
  static const std::vector<TlsCase> all = {
      {"local CA, by name", &Certs::good, "localhost", Trust::File, true},
      {"local CA, by address", &Certs::good, "127.0.0.1", Trust::File, true},
      {"local CA from a hashed folder", &Certs::good, "localhost", Trust::Folder, true},
      {"local CA not trusted", &Certs::good, "localhost", Trust::None, false},
      {"self-signed", &Certs::self_signed, "localhost", Trust::File, false},
      {"wrong host name", &Certs::wrong_host, "localhost", Trust::File, false},
      {"expired", &Certs::expired, "localhost", Trust::File, false},
  };
  return all;
}

TEST(Tls, HttpsVerifiesCertificates) {
  const Certs& certs = Certs::get();
  for (const TlsCase& c : cases()) {
    SCOPED_TRACE(c.name);
    test_support::TestServer server(test_support::TlsFiles{certs.*c.cert, certs.key});
    engine::Headless h;
    engine::HttpClient client(trusting<engine::HttpClientOptions>(c.trust, certs));
    std::optional<engine::HttpResponse> got;
    client.request(request_to("https://" + c.host + ":" + std::to_string(server.port()) + "/echo"),
                   [&](engine::HttpResponse r) { got = std::move(r); });
    ASSERT_TRUE(test_support::step_until(h, [&] { return got.has_value(); }));
    if (c.accepted) {
      EXPECT_EQ(got->result, engine::HttpResult::Success) << got->error;
      EXPECT_EQ(got->status, 200);
    } else {
      EXPECT_EQ(got->result, engine::HttpResult::ConnectionError);
      // libcurl reports 60 when the peer's certificate fails verification and 35 when the
      // handshake fails; either counts as a refusal.
      EXPECT_TRUE(got->curl_code == 60 || got->curl_code == 35) << got->curl_code << " " << got->error;
      EXPECT_TRUE(got->body.empty());
    }
  }
}

TEST(Tls, SecureWebSocketsVerifyCertificates) {
  const Certs& certs = Certs::get();
  for (const TlsCase& c : cases()) {
    SCOPED_TRACE(c.name);
    test_support::TestServer server(test_support::TlsFiles{certs.*c.cert, certs.key});
    test_support::Waiter w;
    bool opened = false;
    std::optional<int> closed;
    std::string error, echoed;
    engine::WebSocketHandlers hs;
    // The handlers do not run on the test's thread, so they change the shared locals through the
    // Waiter.
    hs.on_open = [&] { w.update([&] { opened = true; }); };
    hs.on_message = [&](const std::string& m) { w.update([&] { echoed = m; }); };
    hs.on_error = [&](const std::string& e) { w.update([&] { error = e; }); };
    hs.on_close = [&](int code, const std::string&) { w.update([&] { closed = code; }); };
    engine::WebSocketClient ws(hs, trusting<engine::WebSocketOptions>(c.trust, certs));
    ws.connect("wss://" + c.host + ":" + std::to_string(server.port()) + "/", {{"token", "t"}});
    if (c.accepted) {
      // Waiting for a close as well ends a failed connect at once, and the next check then prints
      // its error.
      ASSERT_TRUE(w.wait([&] { return opened || closed; }));
      ASSERT_TRUE(opened) << error;
      ws.send("over tls");
      ASSERT_TRUE(w.wait([&] { return !echoed.empty(); }));
      EXPECT_EQ(echoed, "over tls");
      ws.close();
      ASSERT_TRUE(w.wait([&] { return closed.has_value(); }));
      EXPECT_EQ(*closed, 1000);
    } else {
      ASSERT_TRUE(w.wait([&] { return closed.has_value(); }));
      EXPECT_FALSE(opened);
      // 1006 is the WebSocket code for a connection that ended without a close frame.
      EXPECT_EQ(*closed, 1006);
      EXPECT_NE(error.find("certificate"), std::string::npos) << error;
    }
  }
}

}  // namespace
