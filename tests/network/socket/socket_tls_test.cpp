// wss to the reference server: a certificate from a trusted local authority connects; every
// other kind is refused, and refusing is retried like any failed attempt, never opened.
#include <gtest/gtest.h>

#include "support/net_support.hpp"
#include "session/universal_constants.hpp"
#include "network/socket/client_scene.hpp"

namespace {

using test_support::Certs;
using test_support::ClientScene;
using test_support::SocketMessageEvent;
using test_support::SocketWrapper;
using test_support::ServerProcess;
using Varnelo::Network::SocketEvents;

struct TlsCase {
  const char* name;
  std::string Certs::*cert;
  bool trust_local_ca;
  bool accepted;
};

TEST(SocketTls, OnlyVerifiedCertificatesConnect) {
  const Certs& certs = Certs::get();
  const std::vector<TlsCase> cases = {
      {"local CA", &Certs::good, true, true},
      {"local CA not trusted", &Certs::good, false, false},
      {"self-signed", &Certs::self_signed, true, false},
      {"another host name", &Certs::wrong_host, true, false},
      {"expired", &Certs::expired, true, false},
  };
  for (const TlsCase& c : cases) {
    SCOPED_TRACE(c.name);
    struct Restore {
      engine::WebSocketOptions saved = SocketWrapper::TransportOptions();
      ~Restore() { SocketWrapper::TransportOptions() = saved; }
    } restore;
    if (c.trust_local_ca) SocketWrapper::TransportOptions().ca_file = certs.ca;

    ServerProcess server({"--tls-cert", certs.*c.cert, "--tls-key", certs.key});
    ASSERT_TRUE(server.tls());
    // The certificates name localhost, so the record does too (and the name goes out as SNI).
    const std::string session =
        server.session("tess", {"--public-base", "https://localhost:" + std::to_string(server.port())});
    ASSERT_NE(session.find("wss://localhost:"), std::string::npos) << session;
    ClientScene scene(session);
    if (c.accepted) {
      ASSERT_TRUE(scene.step_until([&] { return scene.count(SocketEvents::LOBBY_DATA) > 0; }));
      EXPECT_EQ(scene.opens, 1);
    } else {
      ASSERT_TRUE(scene.step_until([&] { return scene.lines_containing("Attempting Socket Connection") >= 3; }));
      EXPECT_EQ(scene.opens, 0);
      EXPECT_FALSE(scene.connected());
      EXPECT_GE(scene.lines_containing("certificate"), 1);
      EXPECT_EQ(scene.count(SocketEvents::LOBBY_DATA), 0);
    }
  }
}

}  // namespace
