// The WebSocket session against the reference server on loopback: introduction and lobby
// data, and each way a connection ends followed by the way back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>

#include "core/json/my_serializer.hpp"
#include "core/records/socket_records.hpp"
#include "session/game_events.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "network/socket/client_scene.hpp"
#include "support/tcp_relay.hpp"

namespace {

using test_support::ClientScene;
using test_support::SocketMessageEvent;
using test_support::SocketWrapper;
using test_support::TcpRelay;
using test_support::ServerProcess;
using Varnelo::Network::LobbyDataEvent;
using Varnelo::Network::MySerializer;
using Varnelo::Network::SocketEvents;
using Varnelo::Utils::GameEvents;

// The session record with its socket address pointed through the relay.
std::string via(const std::string& session, int server_port, int relay_port) {
  std::string out = session;
  const std::string from = "ws://127.0.0.1:" + std::to_string(server_port) + "/socket";
  const auto at = out.find(from);
  EXPECT_NE(at, std::string::npos) << session;
  if (at != std::string::npos) out.replace(at, from.size(), "ws://127.0.0.1:" + std::to_string(relay_port) + "/socket");
  return out;
}

// Every connection the client opened introduced itself once, and the server answered each.
void ExpectIntroducedOncePerConnection(const ClientScene& c) {
  EXPECT_EQ(c.handed_count(SocketEvents::PLAYER_DETAILS), c.opens);
  EXPECT_EQ(c.count(SocketEvents::PLAYER_CONNECTED), c.opens);
  EXPECT_GE(c.count(SocketEvents::LOBBY_DATA), c.opens);
}

TEST(SocketSession, IntroducesItselfAndRaisesLobbyDataOnTheMainThread) {
  ServerProcess server;
  ClientScene c(server.session("alice"));
  ASSERT_TRUE(c.step_until([&] { return c.count(SocketEvents::LOBBY_DATA) > 0; }));
  EXPECT_EQ(c.opens, 1);
  ExpectIntroducedOncePerConnection(c);

  const auto details = c.handed.front();
  EXPECT_EQ(MySerializer::Serialize(details),
            R"({"data":{"playerId":)" + std::to_string(Varnelo::Utils::UniversalConstants::PlayerId()) +
                R"(},"metaData":null,"eventName":"PLAYER_DETAILS","code":200})");
  for (const auto& r : c.received) {
    EXPECT_EQ(r.thread, std::this_thread::get_id());
    if (r.kind != SocketEvents::LOBBY_DATA) continue;
    auto lobby = MySerializer::Deserialize<LobbyDataEvent>(r.data);
    ASSERT_TRUE(lobby) << r.data;
    EXPECT_FALSE(lobby->lobbyData.empty());
    EXPECT_GT(lobby->currentServertime, 0);
  }
  // In the lobby the connecting message stays up until the lobby controller has its data.
  EXPECT_TRUE(c.indicator().isActive);
  EXPECT_EQ(c.indicator_text(), SocketWrapper::ConnectingMessage);
  // The transport's log names the address, and the token never shows in full.
  EXPECT_GE(c.lines_containing("Connected to ws://127.0.0.1:"), 1);
  const std::string token = *Varnelo::Utils::UniversalConstants::UserIdentifier()->token;
  EXPECT_EQ(c.lines_containing(token), 0);

  // Messages handed to the sender go out and are answered.
  const int before = c.count(SocketEvents::LOBBY_DATA);
  SocketWrapper::SendEvent(SocketMessageEvent(SocketEvents::GET_ACTIVE_LOBBIES,
                                              Varnelo::Network::JsonValue{{"playerId", Varnelo::Utils::UniversalConstants::PlayerId()}}));
  ASSERT_TRUE(c.step_until([&] { return c.count(SocketEvents::LOBBY_DATA) > before; }));
}

TEST(SocketSession, WaitsForTheUserValuesBeforeConnecting) {
  ServerProcess server;
  ClientScene c(server.session("bob"), "Lobby", false);
  // Plenty of frames and real time for a connection that must not be tried.
  for (int i = 0; i < 120; ++i) {
    c.h.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(c.opens, 0);
  EXPECT_FALSE(c.connected());
  EXPECT_EQ(c.indicator_text(), SocketWrapper::LoadingMessage);
  EXPECT_EQ(c.indicator().indexes, std::vector<int>{Varnelo::Utils::LoadingReason::SocketConnection});

  c.set_user_values_ready(true);
  ASSERT_TRUE(c.step_until([&] { return c.count(SocketEvents::LOBBY_DATA) > 0; }));
  EXPECT_EQ(c.opens, 1);
}

TEST(SocketSession, AWrongTokenIsRefusedAndRetriedEverySecond) {
  ServerProcess server;
  auto record = nlohmann::json::parse(server.session("carol"));
  record["token"] = "not-a-valid-token";
  const std::string session = record.dump();
  ClientScene c(session);
  // The close is logged on the socket's thread, so it may come a frame after the next attempt,
  // and before the main thread has shown the reconnection.
  ASSERT_TRUE(c.step_until([&] {
    return c.lines_containing("Attempting Socket Connection") >= 3 && c.lines_containing("Code: 1006") >= 2 &&
           c.indicator_text() == SocketWrapper::ReconnectingMessage;
  }));
  EXPECT_EQ(c.opens, 0);
  EXPECT_EQ(c.indicator_text(), SocketWrapper::ReconnectingMessage);
}

// The manual clock after a close: nothing before the delay, then an attempt within a frame of it.
void ExpectNoAttemptBefore(ClientScene& c, double seconds) {
  ASSERT_TRUE(test_support::wait_real([&] { return c.lines_containing("Closed Connection from") >= 1; }));
  c.h.advance(seconds - 0.05);
  EXPECT_FALSE(c.socket().IsAttemptingConnection());
  for (int i = 0; i < 6 && !c.socket().IsAttemptingConnection(); ++i) c.h.step();
  EXPECT_TRUE(c.socket().IsAttemptingConnection());
}

TEST(SocketSession, AnAbnormalCloseReconnectsAfterOneSecond) {
  ServerProcess server;
  TcpRelay relay(server.port());
  ClientScene c(via(server.session("dave"), server.port(), relay.port()));
  ASSERT_TRUE(c.step_until([&] { return c.count(SocketEvents::LOBBY_DATA) > 0; }));

  relay.cut_all();
  ExpectNoAttemptBefore(c, SocketWrapper::kReconnectDelay);
  EXPECT_EQ(c.indicator_text(), SocketWrapper::ReconnectingMessage);
  EXPECT_GE(c.lines_containing("Code: 1006"), 1);
  ASSERT_TRUE(c.step_until([&] {
      return c.opens == 2 && c.count(SocketEvents::PLAYER_CONNECTED) == 2 && c.count(SocketEvents::LOBBY_DATA) >= 2;
    }));
  EXPECT_EQ(relay.accepted(), 2);
  ASSERT_TRUE(c.step_until([&] { return c.count(SocketEvents::LOBBY_DATA) >= 2; }));
  ExpectIntroducedOncePerConnection(c);
}

// What the client logged last, for a failure's message.
std::string LastLines(const ClientScene& c, std::size_t count = 20) {
  const std::vector<std::string> all = c.lines();
  std::string out = "client's last lines:";
  for (std::size_t i = all.size() > count ? all.size() - count : 0; i < all.size(); ++i) out += "\n  " + all[i];
  return out;
}

// A normal close from either side shows no reconnecting message: the ping check brings the
// connection back, one ping interval after the last exchange and then one second.
TEST(SocketSession, ANormalCloseIsMendedByThePingCheck) {
  test_support::TempFolder config_dir("varnelo-socket-config");
  const auto config = config_dir.path() / "server.json";
  std::ofstream(config) << R"({"wsMessagesPerSecond": 4})";
  ServerProcess server({"--config", config.string()});

  struct Case {
    const char* name;
    std::function<void(ClientScene&)> close;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"the client leaves through the hub", [](ClientScene&) { GameEvents::Current()->Disconnect(); }, "Code: 1000"},
      {"the server refuses a flood",
       [](ClientScene&) {
         for (int i = 0; i < 8; ++i)
           SocketWrapper::SendEvent(SocketMessageEvent(SocketEvents::GET_ACTIVE_LOBBIES, Varnelo::Network::JsonValue{{"playerId", 1}}));
       },
       "Code: 1008"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ClientScene c(server.session("erin"));
    ASSERT_TRUE(c.step_until([&] { return c.count(SocketEvents::LOBBY_DATA) > 0; }));
    // An exchange now, so the ping interval below counts from a known moment.
    SocketWrapper::SendEvent(SocketMessageEvent(SocketEvents::GET_ACTIVE_LOBBIES, Varnelo::Network::JsonValue{{"playerId", 1}}));
    k.close(c);
    ASSERT_TRUE(test_support::wait_real([&] { return c.lines_containing("Closed Connection from") == 1; }))
        << LastLines(c);
    EXPECT_EQ(c.lines_containing(k.code), 1);
    EXPECT_FALSE(c.connected());
    c.h.step();
    // The last exchange was at most now; nothing comes back within the ping interval.
    c.h.advance(SocketWrapper::kTimeBetweenPings - 1);
    EXPECT_FALSE(c.socket().IsAttemptingConnection());
    EXPECT_NE(c.indicator_text(), SocketWrapper::ReconnectingMessage);
    c.h.advance(2 + SocketWrapper::kReconnectDelay);
    EXPECT_TRUE(c.socket().IsAttemptingConnection() || c.connected());
    ASSERT_TRUE(c.step_until([&] {
      return c.opens == 2 && c.count(SocketEvents::PLAYER_CONNECTED) == 2 && c.count(SocketEvents::LOBBY_DATA) >= 2;
    }));
    ExpectIntroducedOncePerConnection(c);
  }
}

TEST(SocketSession, ComesBackAfterTheServerIsKilledAndStartedAgain) {
  ServerProcess server;
  ClientScene c(server.session("frank"));
  ASSERT_TRUE(c.step_until([&] { return c.count(SocketEvents::LOBBY_DATA) > 0; }));

  server.kill();
  ASSERT_TRUE(test_support::wait_real([&] { return !c.connected(); }));
  // Attempts against a server that is down fail and are tried again, each a second later.
  ASSERT_TRUE(c.step_until([&] { return c.lines_containing("Attempting Socket Connection") >= 4; }));
  EXPECT_EQ(c.opens, 1);
  EXPECT_EQ(c.indicator_text(), SocketWrapper::ReconnectingMessage);

  ASSERT_TRUE(server.restart());
  ASSERT_TRUE(c.step_until([&] { return c.opens == 2 && c.count(SocketEvents::LOBBY_DATA) >= 2; }, 20));
  ExpectIntroducedOncePerConnection(c);
}

TEST(SocketSession, ASilentLinkIsClosedAndReplaced) {
  ServerProcess server;
  TcpRelay relay(server.port());
  struct Restore {
    engine::WebSocketOptions saved = SocketWrapper::TransportOptions();
    ~Restore() { SocketWrapper::TransportOptions() = saved; }
  } restore;
  SocketWrapper::TransportOptions().idle_timeout = std::chrono::milliseconds(600);
  ClientScene c(via(server.session("grace"), server.port(), relay.port()));
  ASSERT_TRUE(c.step_until([&] { return c.count(SocketEvents::LOBBY_DATA) > 0; }));

  // Nothing moves any more, but no socket closes: only the missing pongs tell.
  relay.freeze_all();
  ASSERT_TRUE(test_support::wait_real([&] { return !c.connected(); }, 5));
  // The close is logged as it reaches the client, which under load may be after the flag drops.
  EXPECT_TRUE(c.step_until([&] { return c.lines_containing("Code: 1006") >= 1; }, 5));
  ASSERT_TRUE(c.step_until([&] { return c.opens == 2 && c.count(SocketEvents::LOBBY_DATA) >= 2; }));
  EXPECT_EQ(relay.accepted(), 2);
  ExpectIntroducedOncePerConnection(c);
}

// The pings that time the link go through a slow relay, and the server clock learns the round
// trip: at least what the relay adds, and half of it added to the server's times.
TEST(SocketSession, TimesTheLinkWithItsPings) {
  using namespace std::chrono_literals;
  ServerProcess server;
  TcpRelay relay(server.port());
  relay.set_delay({40ms, 0us}, {30ms, 5ms});
  ClientScene c(via(server.session("heidi"), server.port(), relay.port()));
  auto* clock = c.h.engine().create_node("Clock")->add_component<Varnelo::Utils::ServerTimeKeeper>();
  ASSERT_TRUE(c.step_until([&] { return clock->GetFigures().roundTrips >= 2; }, 30));
  const auto f = clock->GetFigures();
  EXPECT_GE(f.roundTripMs, 65);
  EXPECT_DOUBLE_EQ(f.correctionMs, f.roundTripMs / 2);
  // Their pongs are not the silence rule's: no "Pinged" for them.
  EXPECT_EQ(c.lines_containing("Pinged"), 0);
  ExpectIntroducedOncePerConnection(c);
}

}  // namespace
