/*
 * Measures real frame lengths and shows them, with the server clock's and the socket's figures, as
 * lines of text on a panel. Each update() stores a sample, answers F3 and, while the panel shows,
 * calls Refresh() when the text is due. Refresh() takes its text from Lines(), which reads the
 * clock and socket singletons afresh; Summary() reads the same sources without touching the panel.
 * Sampling goes on while the panel is hidden, so the figures are ready when it opens.
 * AddConnectionOverlay() has to link the text nodes before any line can appear.
 */
#include "scenes/connection_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/layout/layout.hpp"
#include "engine/ui/drawables.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "session/server_time_keeper.hpp"
#include "scenes/layout_types.hpp"

namespace Varnelo::Scenes {
namespace {

// Text changes four times a second at most: figures that flicker every frame cannot be read.
constexpr double kRefreshSeconds = 0.25;

// Arguments travel as doubles, so a format may hold up to three floating-point conversions and no
// %d or %s; surplus arguments are ignored. Text past 159 characters is cut off.
std::string Format(const char* format, double a = 0, double b = 0, double c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

bool ConnectionOverlay::Visible() const { return _panel && _panel->active_self(); }

void ConnectionOverlay::SetVisible(bool on) {
  if (!_panel) return;
  _panel->set_active(on);
  // Redrawn at once, or the panel would open with the lines of its last showing.
  if (on) Refresh();
}

// The rate is the number of samples over their summed length: 50 samples of 0.02 s add up to 1 s,
// which gives 50 fps and a mean of 20 ms. Samples are in seconds, the results in milliseconds.
// With no samples the figures stay zero.
ConnectionOverlay::FrameFigures ConnectionOverlay::Frames() const {
  FrameFigures f;
  if (_frames.empty()) return f;
  double total = 0;
  for (const auto& [at, length] : _frames) {
    total += length;
    f.frameMaxMs = std::max(f.frameMaxMs, length * 1000);
  }
  f.frameMs = total * 1000 / static_cast<double>(_frames.size());
  f.fps = total > 0 ? static_cast<double>(_frames.size()) / total : 0;
  return f;
}

// Without a time keeper the clock figures keep their defaults and the correction reads as on. An
// offset of 12000 ms is past the limit for milliseconds and prints as +12 s.
std::array<std::string, ConnectionOverlay::kLines> ConnectionOverlay::Lines() const {
  const FrameFigures frames = Frames();
  Utils::ServerTimeKeeper::Figures clock;
  bool correction = true;
  if (auto* keeper = Utils::ServerTimeKeeper::Instance()) {
    clock = keeper->GetFigures();
    correction = keeper->Correction;
  }
  std::array<std::string, kLines> lines;
  lines[0] = Format("%.0f fps   frame %.1f ms   longest %.1f ms", frames.fps, frames.frameMs, frames.frameMaxMs);
  // The count decides, so that a figure from before the first round trip is not shown as a
  // measurement.
  lines[1] = clock.roundTrips > 0
                 ? Format("Round trip %.1f ms   spread %.1f ms", clock.roundTripMs, clock.roundTripSpreadMs)
                 : std::string("Round trip: not measured yet");
  // A staged or far-off clock is told in seconds, so the line still fits.
  lines[2] = std::abs(clock.offsetMs) < 10'000
                 ? Format("Clock offset %+.1f ms   spread %.1f ms", clock.offsetMs, clock.offsetSpreadMs)
                 : Format("Clock offset %+.0f s   spread %.1f ms", clock.offsetMs / 1000, clock.offsetSpreadMs);
  lines[3] = correction ? Format("Link correction %+.1f ms", clock.correctionMs) : std::string("Link correction off");
  const auto* socket = Network::SocketWrapper::Instance();
  lines[4] = "Socket " + (socket ? socket->StateName() : std::string("none")) + "   reconnections " +
             std::to_string(socket ? socket->Reconnections() : 0);
  lines[5] = clock.lastCardLateMs ? Format("Last card %.1f ms late", *clock.lastCardLateMs)
                                  : std::string("Last card: none yet");
  return lines;
}

// Unlike Lines(), this keeps one unit per key whatever the size: an offset of 12000 ms stays in
// milliseconds. A round trip not yet measured still prints its number, while a missing card prints
// "none".
std::string ConnectionOverlay::Summary() const {
  const FrameFigures frames = Frames();
  Utils::ServerTimeKeeper::Figures clock;
  bool correction = true;
  if (auto* keeper = Utils::ServerTimeKeeper::Instance()) {
    clock = keeper->GetFigures();
    correction = keeper->Correction;
  }
  const auto* socket = Network::SocketWrapper::Instance();
  std::string line = Format("fps=%.1f frame_ms=%.2f frame_max_ms=%.2f", frames.fps, frames.frameMs, frames.frameMaxMs);
  line += Format(" rtt_ms=%.2f rtt_spread_ms=%.2f", clock.roundTripMs, clock.roundTripSpreadMs);
  line += Format(" offset_ms=%.2f offset_spread_ms=%.2f correction_ms=%.2f", clock.offsetMs, clock.offsetSpreadMs,
                 clock.correctionMs);
  line += std::string(" correction=") + (correction ? "on" : "off");
  line += " socket=" + (socket ? socket->StateName() : std::string("none")) +
          " reconnections=" + std::to_string(socket ? socket->Reconnections() : 0);
  line += clock.lastCardLateMs ? Format(" last_card_late_ms=%.2f", *clock.lastCardLateMs)
                               : std::string(" last_card_late_ms=none");
  return line;
}

void ConnectionOverlay::update() {
  // A duplicate takes no samples and does not answer F3.
  if (is_duplicate()) return;
  const double now = engine().time().realtime_since_startup;
  // The mark starts at -1, so the first update only sets it. An update at an unchanged time adds
  // nothing, which keeps each stored length above zero.
  if (_lastRealtime >= 0 && now > _lastRealtime) _frames.emplace_back(now, now - _lastRealtime);
  _lastRealtime = now;
  // Samples are in order of their end time, so all before the first recent one can go: at 10.0 s a
  // frame that ended at 9.0 is dropped and one that ended at 9.01 stays. A 3 s frame that has just
  // ended counts in full.
  auto old = std::find_if(_frames.begin(), _frames.end(), [&](const auto& f) { return f.first > now - 1.0; });
  _frames.erase(_frames.begin(), old);

  if (engine().input().key_down(engine::Key::F3)) SetVisible(!Visible());
  if (Visible() && now >= _nextRefresh) Refresh();
  // Asked for after the refresh above has moved the due time on, so the wake-up is set for the
  // next redraw and not for the one just done.
  if (Visible()) engine().wake_at_realtime(_nextRefresh);
}

void ConnectionOverlay::Refresh() {
  // Opening the panel also comes through here and restarts the interval: shown at 5.0 s, it is
  // next due at 5.25 s.
  _nextRefresh = engine().time().realtime_since_startup + kRefreshSeconds;
  const auto lines = Lines();
  // A line without a text node is skipped, and unchanged text is not assigned again.
  for (std::size_t i = 0; i < kLines; ++i)
    if (_lines[i] && _lines[i]->text != lines[i]) _lines[i]->text = lines[i];
}

ConnectionOverlay* AddConnectionOverlay(engine::Engine& engine) {
  // Calling again returns the living overlay instead of building a second one.
  if (auto* open = ConnectionOverlay::Instance()) return open;
  RegisterAllLayoutTypes();
  auto ui = engine::layout::Instantiate(engine, "connection_overlay");
  auto* overlay = ui.get<ConnectionOverlay>("/");
  if (!overlay) return nullptr;
  // The node names must run from Line0 to Line5, in the order in which Lines() fills its array.
  for (std::size_t i = 0; i < ConnectionOverlay::kLines; ++i)
    overlay->_lines[i] = ui.get<engine::Text>("Panel/Line" + std::to_string(i));
  return overlay;
}

}  // namespace Varnelo::Scenes
