#pragma once
// The connection overlay: F3 shows, over any scene, how the frame loop and the link are doing
// (frame rate and time, the round trip and the clock's offset with their spread, the socket and
// its reconnections, how late the last card appeared). Off by default; it never takes a tap.
// The built-in player prints the same figures at the end of each game (Summary()).
#include <array>
#include <string>
#include <vector>

#include "engine/singleton.hpp"

namespace engine {
class Text;
class Node;
}  // namespace engine

namespace Varnelo::Scenes {

class ConnectionOverlay : public engine::SceneSingleton<ConnectionOverlay> {
 public:
  static constexpr int kSortOrder = 1100;  // above the loading indicator
  static constexpr std::size_t kLines = 6;

  struct FrameFigures {
    double fps = 0;
    double frameMs = 0;     // mean over the last second
    double frameMaxMs = 0;  // longest in the last second
  };

  bool Visible() const;
  void SetVisible(bool on);
  FrameFigures Frames() const;
  // The figures as the overlay's lines, and as one line of key=value pairs.
  std::array<std::string, kLines> Lines() const;
  std::string Summary() const;

  engine::Node* _panel = nullptr;
  std::array<engine::Text*, kLines> _lines{};

 protected:
  void update() override;

 private:
  void Refresh();

  // Real frame lengths with the real time each frame ended at, for the last second.
  std::vector<std::pair<double, double>> _frames;
  double _lastRealtime = -1;
  double _nextRefresh = 0;
};

// Its own persistent root above everything, hidden.
ConnectionOverlay* AddConnectionOverlay(engine::Engine& engine);

}  // namespace Varnelo::Scenes
