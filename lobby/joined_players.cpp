/*
 * Builds the row of recently joined players and the signed-in player's own avatar. The server's
 * list is just stored when it arrives; a timed pass compares it with the avatars on screen, slides
 * newcomers in from the left, moves the others and sends those who left back to a pool. An avatar
 * on screen is registered by player id in playerObjInLobby, and leaving means giving up that entry
 * as well as returning the item to the pool. Pictures arrive later through callbacks, so an avatar
 * starts with a placeholder.
 */
#include "lobby/joined_players.hpp"

#include "engine/node.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "network/api/api_handler.hpp"
#include "core/logger/my_logger.hpp"
#include "results/picture_shapes.hpp"
#include "results/previous_leaderboards.hpp"
#include "session/member_type.hpp"
#include "session/universal_constants.hpp"
#include "ui/picture_placeholder.hpp"

namespace Varnelo::BattleRoyal {

namespace tw = engine::tween;
using Network::APIHandler;
using Network::MyLogger;
using Utils::MemberTypeDataMapping;

// ---- avatar pieces

void LoadImageForRecentJoinedPlayer::LoadPlayerAvatar(const std::string& url) {
  // A pooled avatar may still carry its previous player's picture, so it goes back to the
  // placeholder colour before the new request. An empty address stops there and keeps the
  // placeholder.
  texture.reset();
  if (picture) {
    picture->texture.reset();
    picture->color = nullTextureColor;
  }
  if (url.empty()) return;
  auto* api = APIHandler::Instance();
  if (!api) return;
  api->GetAvatarFromUrl(this, url, [this, url](engine::TexturePtr arrived) {
    if (!arrived) {
      MyLogger::Log("Unable to load avatar with player avatar URL: " + url);
      return;
    }
    if (!picture) return;
    texture = RoundedCopy(arrived, 0.5f);
    picture->color = engine::Color::white();
    picture->texture = texture;
  });
}

void RecentJoinedPlayerHandler::InitRecentPlayer(const std::string& id, engine::Color memberTypeColor,
                                                 const std::string& avatarUrl, const std::string& uName) {
  // Render passes the player id as text, so the node carries the id as its name.
  node().set_name(id);
  if (MemberTypeOutline) MemberTypeOutline->color = memberTypeColor;
  if (initials) initials->text = LeaderboardItem::Initials(uName);
  if (ImageLoader) ImageLoader->LoadPlayerAvatar(avatarUrl);
}

// ---- pool

void JoinedPlayerPool::Init(std::function<Item(engine::Node*)> recentJoinedPrefab, engine::Node* parent) {
  // The create callback reads the factory and the parent through this at call time, so both are
  // stored before the pool is made, and this object must stay at its address while the pool lives.
  _recentJoinedPlayerPrefab = std::move(recentJoinedPrefab);
  itemParent = parent;
  engine::ObjectPool<Item>::Options options;
  options.create = [this]() -> Item { return _recentJoinedPlayerPrefab ? _recentJoinedPlayerPrefab(itemParent) : nullptr; };
  options.on_release = [](Item& item) { HandleRelease(item); };
  options.on_destroy = [](Item& item) {
    if (item) item->node().destroy();
  };
  options.initial_capacity = kInitialCapacity;
  options.max_idle = kMaxIdle;
  pool = std::make_unique<engine::ObjectPool<Item>>(std::move(options));
}

// Null before Init or without a factory. Render then skips the player and, having registered
// nothing, tries again on its next pass.
JoinedPlayerPool::Item JoinedPlayerPool::Take() { return pool ? pool->take() : nullptr; }

// Stops running tweens and drops both references to the picture before hiding the item, so an idle
// avatar neither moves nor keeps a texture alive.
void JoinedPlayerPool::HandleRelease(Item item) {
  if (!item) return;
  tw::kill(&item->node());
  if (item->ImageLoader) {
    item->ImageLoader->texture.reset();
    if (item->ImageLoader->picture) item->ImageLoader->picture->texture.reset();
  }
  item->node().set_active(false);
}

// ---- the row

void LobbyJoinedPlayerHandler::singleton_awake() {
  // When the factory or the row's parent is not set yet, HandleRecentlyJoined and on_enable make
  // the pool later.
  if (joinedPlayerPrefab && joinedPlayerContent) joinedPlayerPool.Init(joinedPlayerPrefab, joinedPlayerContent);
}

void LobbyJoinedPlayerHandler::HandleRecentlyJoined(const Network::RecentJointPOJO& data) {
  if (!joinedPlayerPool.pool && joinedPlayerPrefab && joinedPlayerContent)
    joinedPlayerPool.Init(joinedPlayerPrefab, joinedPlayerContent);
  // The new list replaces the old one whole; for a repeated id the last record wins. The row
  // itself changes at the next Render.
  _playerInLobby.clear();
  for (const auto& p : data.recentJoined) _playerInLobby.insert_or_assign(p.playerId, p);
  // With one player left the row empties now instead of up to 5 s later.
  if (_playerInLobby.size() == 1) RemovePlayers();
}

void LobbyJoinedPlayerHandler::on_enable() {
  if (!joinedPlayerPool.pool && joinedPlayerPrefab && joinedPlayerContent)
    joinedPlayerPool.Init(joinedPlayerPrefab, joinedPlayerContent);
  Render(PlayerMap(_playerInLobby));
  // Stops an earlier loop first, so that two never draw the same row.
  StartRenderCorotine.stop();
  StartRenderCorotine = start_task("RenderJoinedPlayers", RenderEvery());
}

void LobbyJoinedPlayerHandler::on_disable() { StartRenderCorotine.stop(); }

engine::Task LobbyJoinedPlayerHandler::RenderEvery() {
  for (;;) {
    // The wait comes first because on_enable has just drawn the row.
    co_await engine::seconds(kRenderInterval);
    Render(PlayerMap(_playerInLobby));
  }
}

void LobbyJoinedPlayerHandler::Render(const PlayerMap& players) {
  const std::size_t n = players.size();
  if (n >= 2 && joinedPlayerContent) {
    std::size_t i = 0;
    const float gaps = static_cast<float>(n - 1);
    // With spacing 75 and a limit of 600, 9 players need 8 gaps, exactly 600, and keep 75; 11
    // players would need 750, so the step becomes 600 / 10 = 60.
    const float step = maxRowWidth > 0 && spacing * gaps > maxRowWidth ? maxRowWidth / gaps : spacing;
    for (const auto& [id, player] : players) {
      // Centres the row on 0: three players at step 75 stand at -75, 0 and 75.
      const float x = step * static_cast<float>(i) - step / 2 * gaps;
      ++i;
      if (auto it = playerObjInLobby.find(id); it != playerObjInLobby.end()) {
        engine::Node* item = &it->second->node();
        if (transitionContainer) item->set_parent(transitionContainer, true);
        item->set_parent(joinedPlayerContent, true);  // last among the children, where it was
        tw::anchor_pos_x(item, x, kMoveSeconds);
        continue;
      }
      RecentJoinedPlayerHandler* avatar = joinedPlayerPool.Take();
      if (!avatar) continue;
      engine::Node* item = &avatar->node();
      tw::kill(item);
      avatar->InitRecentPlayer(std::to_string(id), MemberTypeDataMapping::GetColor(std::optional<std::string_view>(player.memberType)),
                               player.avatarImage, player.uName);
      if (transitionContainer) item->set_parent(transitionContainer);
      // Place and opacity are set before the item is activated, so a reused avatar does not flash
      // where it last stood.
      item->set_anchored_position(t_pos_left);
      item->set_group_opacity(0);
      item->set_active(true);
      item->set_parent(joinedPlayerContent, true);
      tw::anchor_pos_x(item, x, kMoveSeconds);
      tw::fade(item, 1, kMoveSeconds);
      playerObjInLobby[id] = avatar;
    }
  }
  RemovePlayers();
}

void LobbyJoinedPlayerHandler::Leave(std::uint64_t, RecentJoinedPlayerHandler* avatar) {
  if (!avatar) return;
  if (is_active_and_enabled()) {
    engine::Node* item = &avatar->node();
    tw::kill(item);
    tw::anchor_pos_x(item, t_pos_right.x, kMoveSeconds);
    // The pool is a member of this component, so the callback must see that the component still
    // lives before it touches the pool.
    std::weak_ptr<engine::Component> alive = weak();
    tw::fade(item, 0, kMoveSeconds).on_complete([this, alive, avatar] {
      if (!alive.expired()) joinedPlayerPool.Release(avatar);
    });
  } else {
    joinedPlayerPool.Release(avatar);
  }
}

void LobbyJoinedPlayerHandler::RemovePlayers() {
  // Leavers are collected first because erasing from the map while looping over it would
  // invalidate the iterator.
  removePlayerObj.clear();
  for (const auto& [id, avatar] : playerObjInLobby)
    if (!_playerInLobby.contains(id)) removePlayerObj[id] = avatar;
  for (const auto& [id, avatar] : removePlayerObj) {
    playerObjInLobby.erase(id);
    Leave(id, avatar);
  }
  removePlayerObj.clear();
  // A single avatar is never shown alone.
  if (playerObjInLobby.size() <= 1) {
    // If three are shown and the new list keeps one of them, two leave above and the third leaves
    // here.
    for (const auto& [id, avatar] : playerObjInLobby) Leave(id, avatar);
    playerObjInLobby.clear();
  }
}

// ---- own avatar

void UserAvatar::on_enable() {
  using Utils::UniversalConstants;
  if (UniversalConstants::userAvatarTexture) {
    MyLogger::Log("User avatar - texture found");
    if (_image) {
      Utils::HidePicturePlaceholder(*_image);
      _image->texture = UniversalConstants::userAvatarTexture;
      _image->color = engine::Color::white();
      _image->color.a = 0;
      tw::fade(_image, 1, 0.5f);
    }
    if (_memberRing) {
      const auto& id = UniversalConstants::UserIdentifier();
      _memberRing->color = MemberTypeDataMapping::GetColor(id && id->memberType ? std::optional<std::string_view>(*id->memberType)
                                                                               : std::nullopt);
    }
    return;
  }
  MyLogger::Log("User avatar - texture not found");
  // The initials until the picture comes, and for good when it does not.
  if (_image) Utils::ShowAvatarPlaceholder(*_image, Utils::UniversalConstants::PlayerName());
  start_task("UserAvatar", LoadWhenSignedIn());
}

engine::Task UserAvatar::LoadWhenSignedIn() {
  using Utils::UniversalConstants;
  co_await engine::until([] {
    const auto& id = UniversalConstants::UserIdentifier();
    return id && id->token && !id->token->empty();
  });
  // Copied after the wait, so a later change of identity does not mix into this load.
  const auto identity = *UniversalConstants::UserIdentifier();
  // Holds the tier by value because it also runs from the picture's callback, after this task has
  // ended.
  auto ring = [this, tier = identity.memberType] {
    if (_memberRing) _memberRing->color = MemberTypeDataMapping::GetColor(tier ? std::optional<std::string_view>(*tier) : std::nullopt);
  };
  const std::string url = identity.userAvatar.value_or("");
  auto* api = APIHandler::Instance();
  if (url.empty() || !api) co_return ring();
  MyLogger::Log("User avatar - loading new texture , URL : " + url);
  api->GetAvatarFromUrl(this, url, [this, ring](engine::TexturePtr picture) {
    if (picture && _image) {
      Utils::HidePicturePlaceholder(*_image);
      picture = RoundedCopy(picture, 0.5f);
      _image->texture = picture;
      _image->color = engine::Color::white();
      _image->color.a = 0;
      tw::fade(_image, 1, 0.5f);
      // The rounded copy is what gets shared, so the next on_enable shows it without another
      // download or rounding.
      UniversalConstants::userAvatarTexture = picture;
    }
    ring();
  });
}

}  // namespace Varnelo::BattleRoyal
