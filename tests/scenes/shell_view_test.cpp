// The shell's lobby view reads the server's times from lobby data: one far from now is shown as
// unknown and leaves the server clock where it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/headless.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "scenes/shell_view.hpp"
#include "session/game_events.hpp"
#include "session/server_time_keeper.hpp"
#include "scenes/shell_fixture.hpp"

namespace {

using Varnelo::Network::SocketEvents;
using Varnelo::Scenes::ShellStatusView;
using Varnelo::Utils::GameEvents;
using Varnelo::Utils::ServerTimeKeeper;

// Feeds lobby messages straight into the event hub, with no server or scene behind it, and reads
// back the view's text and the server clock. A plausible message comes first and sets the clock to
// kT; three implausible ones follow, and each must change the text and log two refusals while the
// clock stays at kT.
constexpr std::int64_t kT = 1709294400000;  // 2024-03-01 12:00:00 UTC

std::string LobbyData(std::int64_t gameStartTime, std::int64_t serverTime) {
  return R"({"lobbyData":[{"lobbyId":"L1","gameStartTime":)" + std::to_string(gameStartTime) +
         R"(,"playerCount":3,"questionCount":10,"prize":{},"minimumPlayerCount":2}],"currentServertime":)" +
         std::to_string(serverTime) + "}";
}

TEST(ShellStatusView, LobbyTimesFarFromNowAreShownAsUnknownAndLeaveTheClock) {
  engine::Headless h;
  auto* hub = h.engine().create_node("GameEvents")->add_component<GameEvents>();
  auto* clock = h.engine().create_node("ServerTimeKeeper")->add_component<ServerTimeKeeper>();
  engine::Node* canvas = h.engine().create_node("Canvas");
  auto* view = canvas->add_component<ShellStatusView>();
  // The text node is wired by hand because no scene is loaded to do it.
  view->details = canvas->add_child("Details")->add_component<engine::Text>();
  h.step();

  // 60'000 ms after kT is one minute, hence 12:01:00. This message also sets the clock value that
  // the loop relies on.
  hub->SocketEventReceived(SocketEvents::LOBBY_DATA, LobbyData(kT + 60'000, kT));
  EXPECT_EQ(view->details->text, "Lobby L1\nStarts 2024-03-01 12:01:00.000 UTC\n3 players");

  using Limits = std::numeric_limits<std::int64_t>;
  // The first value is a valid date in the year 2286, merely too far off; the two limits would
  // overflow if scaled to a finer tick.
  for (std::int64_t far : {std::int64_t{10'000'000'000'000}, Limits::min(), Limits::max()}) {
    SCOPED_TRACE(far);
    // A new capture for each value keeps an earlier refusal from satisfying the checks.
    test_support::ConsoleCapture console;
    hub->SocketEventReceived(SocketEvents::LOBBY_DATA, LobbyData(far, far));
    EXPECT_EQ(view->details->text, "Lobby L1\nStarts at an unknown time\n3 players");
    // No frame runs after the first message, so the clock must read exactly kT.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(clock->GetUtc().time_since_epoch()).count(), kT);
    EXPECT_TRUE(console.Contains("gameStartTime refused: " + std::to_string(far)));
    EXPECT_TRUE(console.Contains("Server time refused: " + std::to_string(far)));
  }
}

}  // namespace
