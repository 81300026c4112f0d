// The session's own rules against a loopback echo server: what it sends comes straight back as
// a received message, so the test chooses exactly what arrives and when.
#include <gtest/gtest.h>

#include "engine/component.hpp"
#include "engine/console.hpp"
#include "support/test_server.hpp"
#include "session/game_events.hpp"
#include "session/universal_constants.hpp"
#include "network/socket/client_scene.hpp"
#include "core/ui/loading_indicator.hpp"

namespace {

using test_support::ClientScene;
using test_support::SocketMessageEvent;
using test_support::SocketWrapper;
using Varnelo::Network::SocketEventName;
using Varnelo::Network::SocketEvents;
using Varnelo::Utils::GameEvents;

std::string EchoSession(const test_support::TestServer& server) {
  return R"({"token":"echo-token","socketURL":"ws://127.0.0.1:)" + std::to_string(server.port()) +
         R"(/","member-id":2000,"userName":"echo","isLoggingEnabled":1})";
}

// Marks the two halves of a frame in the same list the hub's observer writes to.
class FrameProbe : public engine::Component {
 public:
  std::vector<std::string>* seq = nullptr;

 protected:
  void update() override { seq->push_back("update"); }
  void late_update() override { seq->push_back("late"); }
};

TEST(SocketMessages, OneFrameRaisesInOrderLateKindsLastAndDropsTheRest) {
  test_support::TestServer server;
  ClientScene c(EchoSession(server));
  ASSERT_TRUE(c.step_until([&] { return c.opens == 1 && c.count(SocketEvents::PLAYER_DETAILS) == 1; }));
  EXPECT_EQ(server.last_upgrade_headers()["token"], "echo-token");

  std::vector<std::string> seq;
  auto sub = GameEvents::Current()->OnSocketEventReceived.Add(
      [&](SocketEvents kind, const std::string& data) { seq.push_back(std::string(SocketEventName(kind)) + " " + data); });
  c.h.engine().create_node("Probe")->add_component<FrameProbe>()->seq = &seq;
  c.h.step();  // the probe starts
  seq.clear();

  const std::vector<std::string> sent = {
      R"({"eventName":"ANSWER","data":{"qusId":7},"code":200})",
      R"({"eventName":"QUESTION","data":{"currentRound":1}})",
      R"({"eventName":"PING","data":{}})",
      R"({"eventName":"PONG","data":{}})",
      "not json at all",
      R"({"eventName":"LOBBY_DATA","data":null})",
      R"({"eventName":"LOBBY_DATA"})",
      R"({"eventName":"answer","data":[1,2]})",
      R"({"eventName":"LOBBY_DATA","data":"plain text","code":500})",
      R"({"eventName":"VERIFY_TOOL","data":{"qusId":8}})",
  };
  const int before = c.lines_containing("Message Received from");
  for (const auto& text : sent) c.socket().Client()->Send(text);
  // All of them are in before a single frame runs.
  ASSERT_TRUE(test_support::wait_real(
      [&] { return c.lines_containing("Message Received from") == before + static_cast<int>(sent.size()); }));
  c.h.step();
  const std::vector<std::string> expected = {
      "QUESTION {\"currentRound\":1}", "UNDEFINED [1,2]", "LOBBY_DATA plain text", "update", "late",
      "VALIDATE_ANSWER {\"qusId\":7}", "VERIFY_TOOL {\"qusId\":8}",
  };
  EXPECT_EQ(seq, expected);
  EXPECT_GE(c.lines_containing("not json at all"), 2);  // received, then why it was dropped
}

// A message of megabytes is logged cut, with its length, as it is sent and as it arrives.
TEST(SocketMessages, AHugeMessageIsLoggedCutBothWays) {
  test_support::TestServer server;
  ClientScene c(EchoSession(server));
  ASSERT_TRUE(c.step_until([&] { return c.opens == 1 && c.count(SocketEvents::PLAYER_DETAILS) == 1; }));
  const int before = c.lines_containing("Message Received from");
  c.socket().Send(SocketMessageEvent(SocketEvents::LOBBY_DATA, std::string(2 << 20, 'x')));
  ASSERT_TRUE(test_support::wait_real([&] { return c.lines_containing("Message Received from") == before + 1; }));
  for (const auto& line : c.lines()) EXPECT_LE(line.size(), engine::Console::kLineLimit);
  EXPECT_GE(c.lines_containing(" bytes in all)"), 2) << "the line sent and the line received";
}

TEST(SocketMessages, OneAttemptAtATimeAndNothingSentWhileClosed) {
  test_support::TestServer server;
  ClientScene c(EchoSession(server));
  c.h.step();  // the session starts: an attempt is under way
  ASSERT_TRUE(c.socket().IsAttemptingConnection());
  // The first frame's ping check finds the attempt under way: its ping fails and is only logged.
  EXPECT_TRUE(test_support::wait_real([&] { return c.lines_containing("Ping got no answer") == 1; }));

  SocketWrapper::SendEvent(SocketMessageEvent(SocketEvents::GET_ACTIVE_LOBBIES, Varnelo::Network::JsonValue{{"playerId", 1}}));
  c.h.focus(true);
  c.h.step();
  EXPECT_EQ(c.lines_containing("Attempting Socket Connection"), 1);

  ASSERT_TRUE(c.step_until([&] { return c.opens == 1 && c.count(SocketEvents::PLAYER_DETAILS) == 1; }));
  EXPECT_EQ(c.lines_containing("Sending to server: "), 1);  // PLAYER_DETAILS only
  EXPECT_EQ(c.count(SocketEvents::GET_ACTIVE_LOBBIES), 0);

  // Focus with the connection open starts an attempt that finds it open and stops there.
  c.h.focus(true);
  c.h.step();
  c.h.step();
  EXPECT_EQ(c.lines_containing("Attempting Socket Connection"), 2);
  EXPECT_EQ(c.lines_containing("No WebSocket Client to Connect"), 1);
  EXPECT_TRUE(c.connected());
  EXPECT_EQ(c.opens, 1);
}

TEST(SocketMessages, OnlyTheGameSceneReleasesTheConnectingIndicatorOnOpening) {
  struct Case {
    const char* scene;
    bool still_held;
  };
  for (const Case& k : {Case{"Lobby", true}, Case{"BattleRoyalGamePlay", false}}) {
    SCOPED_TRACE(k.scene);
    test_support::TestServer server;
    ClientScene c(EchoSession(server), k.scene);
    ASSERT_TRUE(c.step_until([&] { return c.opens == 1; }));
    c.h.step();
    const auto& held = c.indicator().indexes;
    EXPECT_EQ(std::count(held.begin(), held.end(), Varnelo::Utils::LoadingReason::SocketConnection), k.still_held ? 1 : 0);
    EXPECT_EQ(c.indicator().isActive, k.still_held);
  }
}

}  // namespace
