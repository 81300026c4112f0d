// The connection overlay: F3 shows and hides it over whatever is there, a tap goes through it,
// and it shows the server clock's figures.
#include <gtest/gtest.h>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "scenes/connection_overlay.hpp"
#include "session/server_time_keeper.hpp"
#include "support/state_scopes.hpp"

namespace {

using Varnelo::Scenes::ConnectionOverlay;
using Varnelo::Utils::ServerTimeKeeper;

// Runs the connection overlay in a headless engine, with no server. The first test presses F3 and
// taps a point on the panel, with a full-screen button below to count the taps that get through.
// The second feeds round trips, a server time and a card's lateness straight into ServerTimeKeeper
// and compares the strings that Lines and Summary make of them. Lines works while the overlay is
// hidden, so the early checks need no F3.
constexpr std::int64_t kAt = 1709294400000;  // 2024-03-01 12:00:00 UTC

TEST(ConnectionOverlay, F3TogglesItAndTapsGoThroughToTheSceneUnder) {
  engine::Headless h;
  // A button filling the screen, as a scene's would, under the overlay's corner.
  engine::Node* under = h.engine().create_node("Scene");
  under->stretch();
  auto* button = under->add_component<engine::Button>();
  under->add_component<engine::Image>();
  int clicks = 0;
  button->on_click.add_listener([&] { ++clicks; });
  ConnectionOverlay* overlay = Varnelo::Scenes::AddConnectionOverlay(h.engine());
  h.step();
  EXPECT_FALSE(overlay->Visible()) << "off by default";

  h.key(engine::Key::F3);
  h.step();
  ASSERT_TRUE(overlay->Visible());
  // Measured from the panel's own position, so the tap follows the panel if it moves; a tap beside
  // the panel would reach the button in any case and prove nothing.
  const engine::Vec2 corner = overlay->_panel->world_position() + engine::Vec2{100, -60};
  h.tap(corner);
  h.step();
  EXPECT_EQ(clicks, 1) << "the overlay took the tap";

  h.key(engine::Key::F3);
  h.step();
  EXPECT_FALSE(overlay->Visible());
}

TEST(ConnectionOverlay, ShowsTheClockAndFrameFigures) {
  engine::Headless h;
  auto* clock = h.engine().create_node("Clock")->add_component<ServerTimeKeeper>();
  ConnectionOverlay* overlay = Varnelo::Scenes::AddConnectionOverlay(h.engine());
  // At 60 frames a second one frame lasts 1000 / 60 = 16.67 ms, which the line prints as 16.7.
  h.advance(1.5);
  auto lines = overlay->Lines();
  EXPECT_EQ(lines[0].substr(0, 7), "60 fps ") << lines[0];
  EXPECT_NE(lines[0].find("frame 16.7 ms"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "Round trip: not measured yet");
  EXPECT_EQ(lines[4], "Socket none   reconnections 0");
  EXPECT_EQ(lines[5], "Last card: none yet");

  clock->AddRoundTrip(0.120);
  // Samples of 120 and 100 ms must show 100.0, not their mean of 110; the spread is 120 - 100 =
  // 20.0, and the link correction is half the round trip, 50.0.
  clock->AddRoundTrip(0.100);
  clock->UpdateServerTime(kAt);
  // 4.25 is exact in binary and lies halfway between 4.2 and 4.3; the expected text takes the even
  // digit, 4.2.
  clock->NoteCardLateness(4.25);
  // No frame is stepped after this, so the text check below passes only if opening the overlay
  // fills its lines itself.
  overlay->SetVisible(true);
  lines = overlay->Lines();
  EXPECT_EQ(lines[1], "Round trip 100.0 ms   spread 20.0 ms");
  EXPECT_EQ(lines[3], "Link correction +50.0 ms");
  EXPECT_EQ(lines[5], "Last card 4.2 ms late");
  EXPECT_EQ(overlay->_lines[1]->text, lines[1]) << "shown at once when opened";
  EXPECT_NE(overlay->Summary().find("rtt_ms=100.00 rtt_spread_ms=20.00"), std::string::npos) << overlay->Summary();

  clock->Correction = false;
  EXPECT_EQ(overlay->Lines()[3], "Link correction off");
}

}  // namespace
