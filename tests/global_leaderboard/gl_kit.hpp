#pragma once
// What the leaderboard's tests, screenshots and benchmark share: a board of synthetic players
// answered in-process (pages, filters and the own row, as the server would), and a headless
// lobby-sized scene with the hub, toast, loading indicator, gesture detector and the panel.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/headless.hpp"
#include "global_leaderboard/global_leaderboard_api.hpp"
#include "global_leaderboard/global_leaderboard_handler.hpp"
#include "global_leaderboard/global_leaderboard_panel.hpp"
#include "core/event.hpp"
#include "support/temp_folder.hpp"

namespace Varnelo::Utils {
class GameEvents;
class TouchGesture;
}  // namespace Varnelo::Utils

namespace gltest {

namespace GL = Varnelo::GlobalLeaderboard;

// The query of one request, read back from its address.
struct Query {
  std::map<std::string, std::string> values;
  int Int(const std::string& key) const;
  std::string Str(const std::string& key) const;
};
Query ParseQuery(const std::string& url);

class FakeBoard {
 public:
  explicit FakeBoard(int players, std::uint64_t self = 0, int pageSize = 20);

  // The answer to one request: completed at once, or never (`hold`) until Release().
  GL::GlobalLeaderboardAPI::Fetch Fetch();
  void Hold(bool hold) { hold_ = hold; }
  void ReleaseHeld();
  void FailNext(bool noEnvelope, bool display = false, std::string message = {});

  const std::vector<std::string>& urls() const { return urls_; }
  std::uint64_t PlayerAt(int rank) const { return 1000 + static_cast<std::uint64_t>(rank); }
  int players() const { return players_; }
  int pageSize() const { return pageSize_; }

  GL::GlobalLeaderboardPOJO Page(const Query& q) const;

 private:
  int players_;
  std::uint64_t self_;
  int pageSize_;
  bool hold_ = false;
  int fail_ = 0;  // 1 no envelope, 2 refused
  bool failDisplay_ = false;
  std::string failMessage_;
  std::vector<std::string> urls_;
  std::vector<std::pair<std::string, Varnelo::Network::Pending<GL::GlobalLeaderboardAPI::Answer>>> held_;
};

// The categories the scene hands the panel: none until Set().
struct CategoryHolder {
  std::shared_ptr<std::vector<Varnelo::Utils::Category>> list = std::make_shared<std::vector<Varnelo::Utils::Category>>();
  GL::LeaderboardCategorySource Source() const;
  void Set(std::vector<Varnelo::Utils::Category> categories) const { *list = std::move(categories); }
  static std::vector<Varnelo::Utils::Category> Sample();
};

// A signed-in identity with a token, for scenes that never touch a network.
void SignInOffline(std::uint64_t playerId = 4242);

struct Scene {
  test_support::TempFolder prefs{"varnelo-gl-prefs"};
  engine::Headless h;
  Varnelo::Utils::GameEvents* hub = nullptr;
  Varnelo::Utils::TouchGesture* gesture = nullptr;
  engine::Node* lobby = nullptr;
  CategoryHolder categories;
  GL::GlobalLeaderboardHandler* handler = nullptr;
  // The toast's text while one shows, else empty.
  std::string ToastText() const;

  // The lobby's stand-in with the shared overlays; the panel is built by Build().
  Scene();
  GL::GlobalLeaderboardHandler* Build(GL::GlobalLeaderboardPanelOptions options);
  // Steps frames of the manual clock until the condition holds (false after `seconds`).
  template <class Fn>
  bool RunUntil(Fn&& condition, double seconds = 10) {
    return h.run_until(condition, seconds);
  }
  // Steps frames while real time passes, for answers from a real server (false after `seconds`).
  bool Pump(const std::function<bool()>& condition, double seconds = 15);
  // Frames for a while of real time, so pictures on their way arrive.
  void Settle(double seconds);
  void Expand();
  void Collapse();
  // Scrolls the list so that its content's top sits `offset` design units above the view's.
  void ScrollTo(float offset);
  // Drags the list up by `distance` from the middle of the screen.
  void Pull(float distance);
};

// Row pictures that never touch a network: a plain avatar, the default flag, an icon.
const GL::GlobalLeaderboardItem::Sources& OfflineSources();

}  // namespace gltest
