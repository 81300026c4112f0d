// TLS from settings: the test makes its own CA and a certificate for 127.0.0.1 with the
// openssl command line, and talks HTTPS and WSS to the server, verifying against that CA.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "server/session_record.hpp"
#include "server/store.hpp"
#include "server/test_client.hpp"
#include "server/server.hpp"

namespace varnelo::server {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A CA, and a server certificate signed by it for the loopback address.
bool make_certificates(const std::filesystem::path& dir, const std::string& ca_name) {
  const std::string d = dir.string();
  std::ofstream(dir / "server.ext") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                       "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n";
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  return run("openssl req -x509" + ec + " -keyout " + d + "/" + ca_name + ".key -out " + d + "/" + ca_name +
             ".pem -days 2 -subj '/CN=" + ca_name + "' -addext basicConstraints=critical,CA:TRUE"
             " -addext keyUsage=critical,keyCertSign,cRLSign") &&
         run("openssl req" + ec + " -keyout " + d + "/server.key -out " + d + "/server.csr -subj /CN=127.0.0.1") &&
         run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/" + ca_name + ".pem -CAkey " + d + "/" + ca_name +
             ".key -CAcreateserial -out " + d + "/server.pem -days 2 -extfile " + d + "/server.ext");
}

std::string env(const std::string& event, const json& data) {
  return json{{"data", data}, {"metaData", nullptr}, {"eventName", event}, {"code", 200}}.dump();
}

TEST(TlsTest, HttpsAndWssWithTheCertificateFromSettings) {
  const auto dir = std::filesystem::temp_directory_path() / ("varnelo-tls-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(make_certificates(dir, "test-ca")) << "openssl could not make the certificates";
  // A CA that signed nothing here: a client trusting only it must refuse the server.
  ASSERT_TRUE(run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
                  (dir / "other.key").string() + " -out " + (dir / "other.pem").string() + " -days 2 -subj /CN=other"));
  const std::string ca = (dir / "test-ca.pem").string();

  Settings s;
  apply_fast_profile(s);
  s.port = 0;
  s.data_dir = (dir / "data").string();
  s.tls_cert = (dir / "server.pem").string();
  s.tls_key = (dir / "server.key").string();
  {
    Server server(s, nullptr, 5);
    ASSERT_EQ(server.start(), "");
    const int port = server.port();
    SessionOptions opt;
    opt.name = "Tess";
    json rec = make_session_record(server.store(), server.settings(), opt);
    const std::string token = rec["token"];
    EXPECT_EQ(rec["socketURL"], "wss://127.0.0.1:" + std::to_string(port) + "/socket");
    EXPECT_EQ(rec["gameReader"], "https://127.0.0.1:" + std::to_string(port) + "/game-reader/");

    auto r = testing::https_request(port, ca, "GET", "/game-reader/api/getGameTools", token);
    ASSERT_EQ(r.status, 200) << r.error << r.body;
    EXPECT_EQ(r.json()["success"], true);
    EXPECT_EQ(r.json()["data"]["credits"], 50);

    testing::WsClient ws;
    ASSERT_TRUE(ws.connect(port, "/socket", token, nullptr, ca)) << ws.error();
    ws.send(env("PLAYER_DETAILS", {{"playerId", rec["member-id"]}}));
    auto lobby = ws.wait_for("LOBBY_DATA", 5s);
    ASSERT_TRUE(lobby);
    EXPECT_EQ((*lobby)["data"]["lobbyData"].size(), 2u);
    ws.close();

    // Served over TLS only, and only to clients that trust the issuing CA.
    EXPECT_EQ(testing::http_request(port, "GET", "/game-reader/api/getGameTools", token).status, 0);
    auto untrusted = testing::https_request(port, (dir / "other.pem").string(), "GET", "/", "");
    EXPECT_EQ(untrusted.status, 0);
    EXPECT_FALSE(untrusted.error.empty());
    testing::WsClient refused;
    EXPECT_FALSE(refused.connect(port, "/socket", token, nullptr, (dir / "other.pem").string()));
  }
  // A key that does not exist is a clear start-up error.
  s.tls_key = (dir / "missing.key").string();
  Server broken(s);
  EXPECT_NE(broken.start().find("TLS key"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace varnelo::server
