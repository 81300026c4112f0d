#pragma once
// A reference server in this process on a free port, with members to sign in and sockets that
// have been introduced: what the server's connection and hardening tests share.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "server/clock.hpp"
#include "server/server.hpp"
#include "server/session_record.hpp"
#include "server/test_client.hpp"

namespace varnelo::server::testing {

inline std::filesystem::path fresh_dir(const std::string& what) {
  return std::filesystem::temp_directory_path() / ("varnelo-" + what + "-" + std::to_string(std::random_device{}()));
}

inline std::string env(const std::string& event, const nlohmann::json& data) {
  return nlohmann::json{{"data", data}, {"metaData", nullptr}, {"eventName", event}, {"code", 200}}.dump();
}

class LiveServer : public ::testing::Test {
 protected:
  // The fast profile without bots or server pings, over what the test set in s.
  void start(Settings s, const Clock* clock, const std::string& what) {
    dir_ = fresh_dir(what).string();
    apply_fast_profile(s);
    s.port = 0;
    s.data_dir = dir_;
    s.bots.count = 0;
    s.ws_ping_ms = 0;
    server_ = std::make_unique<Server>(s, clock, 5);
    ASSERT_EQ(server_->start(), "");
    port_ = server_->port();
  }
  void TearDown() override {
    server_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  nlohmann::json session(const std::string& name) {
    SessionOptions opt;
    opt.name = name;
    return make_session_record(server_->store(), server_->settings(), opt);
  }
  // Opens a socket and introduces the member; the socket has its lobby data when this returns.
  std::unique_ptr<WsClient> greeted(const nlohmann::json& rec) {
    using namespace std::chrono_literals;
    auto ws = std::make_unique<WsClient>();
    EXPECT_TRUE(ws->connect(port_, "/socket", rec["token"].get<std::string>())) << ws->error();
    ws->send(env("PLAYER_DETAILS", {{"playerId", rec["member-id"]}}));
    EXPECT_TRUE(ws->wait_for("LOBBY_DATA", 5s));
    return ws;
  }

  std::string dir_;
  // Declared before the server: its timer reads the clock until the server has stopped.
  ManualClock clock_;
  std::unique_ptr<Server> server_;
  int port_ = 0;
};

}  // namespace varnelo::server::testing
