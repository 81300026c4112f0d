#pragma once
// One row of the global leaderboard (a podium place, a list row or the player's own pinned
// row), and the pool that list rows are taken from and given back to.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/math.hpp"
#include "engine/platform/object_pool.hpp"
#include "engine/task.hpp"
#include "engine/ui/texture.hpp"
#include "global_leaderboard/global_leaderboard_data.hpp"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

namespace Varnelo::GlobalLeaderboard {

class GlobalLeaderboardItem : public engine::Component {
 public:
  static constexpr float FADEIN_TIME = 0.5f;

  // Display parts; those marked optional may be null.
  engine::Node* rankSection = nullptr;
  engine::Node* nameClubTxtSection = nullptr;  // optional
  engine::Text* rankTxt = nullptr;              // optional
  engine::Text* playerNameTxt = nullptr;
  engine::Text* playerClubTxt = nullptr;
  engine::Node* valueBox = nullptr;  // optional
  engine::Text* valueTxt = nullptr;
  engine::Image* playerImg = nullptr;
  engine::Image* playerClubImg = nullptr;
  engine::Node* ContryImImgHolder = nullptr;
  engine::Image* playerContryImg = nullptr;
  engine::Node* rankChangeContent = nullptr;  // optional, with the two below
  engine::Text* rankChangeTxt = nullptr;
  engine::Text* rankChangeImg = nullptr;  // the arrow, an icon
  engine::Image* background = nullptr;    // optional: list rows are painted by the list

  engine::Color _rankUpColor = engine::Color::hex(0x4F9D2B);
  engine::Color _rankDownColor = engine::Color::hex(0xCC0000);

  static constexpr auto layout_fields() {
    using I = GlobalLeaderboardItem;
    return std::tuple{engine::layout::field("rankSection", &I::rankSection),
                      engine::layout::field("nameClubTxtSection", &I::nameClubTxtSection),
                      engine::layout::field("rankTxt", &I::rankTxt),
                      engine::layout::field("playerNameTxt", &I::playerNameTxt),
                      engine::layout::field("playerClubTxt", &I::playerClubTxt),
                      engine::layout::field("valueBox", &I::valueBox),
                      engine::layout::field("valueTxt", &I::valueTxt),
                      engine::layout::field("playerImg", &I::playerImg),
                      engine::layout::field("playerClubImg", &I::playerClubImg),
                      engine::layout::field("ContryImImgHolder", &I::ContryImImgHolder),
                      engine::layout::field("playerContryImg", &I::playerContryImg),
                      engine::layout::field("rankChangeContent", &I::rankChangeContent),
                      engine::layout::field("rankChangeTxt", &I::rankChangeTxt),
                      engine::layout::field("rankChangeImg", &I::rankChangeImg),
                      engine::layout::field("background", &I::background),
                      engine::layout::field("_rankUpColor", &I::_rankUpColor),
                      engine::layout::field("_rankDownColor", &I::_rankDownColor)};
  }

  // Where pictures come from; the REST handler, the localization system and the session by
  // default. Tests replace them.
  struct Sources {
    std::function<void(const std::string& url, std::function<void(engine::TexturePtr)>)> avatar;
    std::function<engine::TexturePtr(const std::string& lowerCode)> flag;
    // True once found; *icon is the picture.
    std::function<bool(std::int32_t clubId, engine::TexturePtr* icon)> clubIcon;
    std::function<engine::TexturePtr()> ownAvatar;
  };
  static Sources& DefaultSources();
  Sources sources = DefaultSources();

  void Initialize(const PlayerItem& item, MetricsType metric, std::int32_t rank, const std::string& clubName);
  void Initialize(const SelfData& selfData, MetricsType metric, const std::string& clubName);
  void Reset();
  void LoadImages();

  const PlayerItem& Item() const { return _playerItem; }
  bool IsSelfData() const { return _isSelfData; }
  const SelfData& Self() const { return selfData; }

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  void ShowRankChange(std::int32_t change);
  engine::Task ImageSequence(std::uint64_t generation);
  engine::Task ClubIconLookup(std::uint64_t generation);
  void LoadAvatar(std::uint64_t generation);
  void LoadFlag();

  PlayerItem _playerItem;
  engine::TexturePtr _clubIconTexture;
  bool _isSelfData = false;
  SelfData selfData;
  // Bumped on every Initialize and Reset, so a late picture for an earlier player is dropped.
  std::uint64_t _generation = 0;
  bool _initialized = false;
  bool _imagesLoaded = false;
  engine::TaskHandle _imageSequence;
  engine::TaskHandle _clubLookup;
};

class GlobalLeaderboardPool {
 public:
  static constexpr std::size_t kInitialCapacity = 25;
  static constexpr std::size_t kMaxKept = 10000;

  // Rows are made by `make` under the container (the template of the list).
  void Init(std::function<GlobalLeaderboardItem*(engine::Node* container)> make, engine::Node* container);
  GlobalLeaderboardItem* Take();
  void Release(GlobalLeaderboardItem* row);
  std::size_t Created() const { return _created; }
  std::size_t Taken() const { return _pool ? _pool->count_taken() : 0; }

 private:
  std::function<GlobalLeaderboardItem*(engine::Node*)> _make;
  engine::Node* itemParent = nullptr;
  std::unique_ptr<engine::ObjectPool<GlobalLeaderboardItem*>> _pool;
  std::size_t _created = 0;
};

}  // namespace Varnelo::GlobalLeaderboard
