#pragma once
// The row of recently joined players on the lobby wait screen: the server's latest list is
// kept, and every 5 s (and on showing) the avatars slide in from the left, move to their
// places and slide out to the right, from a pool of avatar items. Also the avatar pieces: a
// joined player's avatar with its tier ring, and the signed-in player's own avatar.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/math.hpp"
#include "engine/platform/object_pool.hpp"
#include "engine/singleton.hpp"
#include "engine/task.hpp"
#include "engine/ui/texture.hpp"
#include "core/json/ordered_map.hpp"
#include "core/records/socket_records.hpp"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

namespace Varnelo::BattleRoyal {

// On the avatar's picture.
class LoadImageForRecentJoinedPlayer : public engine::Component {
 public:
  engine::Image* picture = nullptr;
  engine::Color nullTextureColor = engine::Color::hex(0x39406B);
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("picture", &LoadImageForRecentJoinedPlayer::picture),
                      engine::layout::field("nullTextureColor", &LoadImageForRecentJoinedPlayer::nullTextureColor)};
  }
  engine::TexturePtr texture;

  void LoadPlayerAvatar(const std::string& url);
};

// On each avatar item.
class RecentJoinedPlayerHandler : public engine::Component {
 public:
  engine::Image* MemberTypeOutline = nullptr;
  LoadImageForRecentJoinedPlayer* ImageLoader = nullptr;
  engine::Text* initials = nullptr;  // shown under the picture until it arrives
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("MemberTypeOutline", &RecentJoinedPlayerHandler::MemberTypeOutline),
                      engine::layout::field("ImageLoader", &RecentJoinedPlayerHandler::ImageLoader),
                      engine::layout::field("initials", &RecentJoinedPlayerHandler::initials)};
  }

  void InitRecentPlayer(const std::string& id, engine::Color memberTypeColor, const std::string& avatarUrl,
                        const std::string& uName = {});
};

class JoinedPlayerPool {
 public:
  static constexpr std::size_t kInitialCapacity = 5;
  static constexpr std::size_t kMaxIdle = 10;
  using Item = RecentJoinedPlayerHandler*;

  // template: makes a new avatar item under `parent`.
  void Init(std::function<Item(engine::Node* parent)> recentJoinedPrefab, engine::Node* parent);
  Item Take();
  void Release(Item item) { if (pool) pool->release(item); }
  static void HandleRelease(Item item);

  std::unique_ptr<engine::ObjectPool<Item>> pool;

 private:
  std::function<Item(engine::Node*)> _recentJoinedPlayerPrefab;
  engine::Node* itemParent = nullptr;
};

class LobbyJoinedPlayerHandler : public engine::SceneSingleton<LobbyJoinedPlayerHandler> {
 public:
  static constexpr double kRenderInterval = 5.0;
  static constexpr float kSpacing = 75;
  static constexpr float kMoveSeconds = 0.5f;

  std::function<RecentJoinedPlayerHandler*(engine::Node* parent)> joinedPlayerPrefab;
  engine::Node* joinedPlayerContent = nullptr;
  engine::Node* transitionContainer = nullptr;
  engine::Vec2 t_pos_left{-600, 0};
  engine::Vec2 t_pos_right{600, 0};
  float spacing = kSpacing;
  // A long list packs closer so the row stays this wide (0: no limit).
  float maxRowWidth = 0;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("joinedPlayerContent", &LobbyJoinedPlayerHandler::joinedPlayerContent),
                      engine::layout::field("transitionContainer", &LobbyJoinedPlayerHandler::transitionContainer),
                      engine::layout::field("t_pos_left", &LobbyJoinedPlayerHandler::t_pos_left),
                      engine::layout::field("t_pos_right", &LobbyJoinedPlayerHandler::t_pos_right),
                      engine::layout::field("spacing", &LobbyJoinedPlayerHandler::spacing),
                      engine::layout::field("maxRowWidth", &LobbyJoinedPlayerHandler::maxRowWidth)};
  }

  void HandleRecentlyJoined(const Network::RecentJointPOJO& recentPlayersData);

  using PlayerMap = Network::OrderedMap<std::uint64_t, Network::PlayerRecord>;
  const PlayerMap& PlayersInLobby() const { return _playerInLobby; }
  const std::map<std::uint64_t, RecentJoinedPlayerHandler*>& OnScreen() const { return playerObjInLobby; }
  JoinedPlayerPool& Pool() { return joinedPlayerPool; }

 protected:
  void singleton_awake() override;
  void on_enable() override;
  void on_disable() override;

 private:
  engine::Task RenderEvery();
  void Render(const PlayerMap& players);
  void RemovePlayers();
  void Leave(std::uint64_t id, RecentJoinedPlayerHandler* item);

  PlayerMap _playerInLobby;  // in the server's order
  std::map<std::uint64_t, RecentJoinedPlayerHandler*> playerObjInLobby;
  std::map<std::uint64_t, RecentJoinedPlayerHandler*> removePlayerObj;
  JoinedPlayerPool joinedPlayerPool;
  engine::TaskHandle StartRenderCorotine;
};

// The signed-in player's avatar with a ring in the tier's colour.
class UserAvatar : public engine::Component {
 public:
  engine::Image* _image = nullptr;
  engine::Image* _memberRing = nullptr;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("_image", &UserAvatar::_image),
                      engine::layout::field("_memberRing", &UserAvatar::_memberRing)};
  }

 protected:
  void on_enable() override;

 private:
  engine::Task LoadWhenSignedIn();
};

}  // namespace Varnelo::BattleRoyal
