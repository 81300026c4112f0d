/*
 * Fills one leaderboard row with a player's texts at once, then brings in the avatar, flag and
 * club icon over the following frames. Initialize writes the texts, shows the row and starts
 * ImageSequence, which ends by starting a separate lookup for the club icon. A refill or a Reset
 * changes _generation, and picture work begun under an older number gives up when it sees the
 * difference. The pool at the end makes rows on demand and resets and hides those given back, so a
 * taken row stays hidden until Initialize shows it.
 */
#include "global_leaderboard/global_leaderboard_item.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "engine/image/texture_cache.hpp"
#include "engine/node.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/layout.hpp"
#include "localization/localization_system.hpp"
#include "network/api/api_handler.hpp"
#include "core/logger/my_logger.hpp"
#include "session/universal_constants.hpp"
#include "ui/picture_placeholder.hpp"

namespace Varnelo::GlobalLeaderboard {

using engine::Color;
using engine::Image;
using engine::Node;
using engine::Text;
using engine::Vec2;
using Network::MyLogger;

namespace {

constexpr float kResetFade = 0.02f;

// An empty string counts as blank too, since all_of holds for an empty range.
bool IsBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// "0", "0.00", " 0 ": a value that reads as the number zero.
bool ReadsAsZero(const std::string& s) {
  // Without this check strtod would give 0 for an empty text and stop at its end, so a missing
  // value would pass for zero.
  if (IsBlank(s)) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  while (end && *end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  // The whole text must be used up: "0.00" leaves nothing and counts as zero, while "0 pts" stops
  // at the p and does not.
  return end && *end == '\0' && v == 0;
}

// The starting alpha is set before the node is activated, so the image doesn't flash at its old
// alpha.
void FadeIn(Image* image, float from) {
  if (!image) return;
  image->color = image->color.with_alpha(from);
  image->node().set_active(true);
  engine::tween::fade(image, 1, GlobalLeaderboardItem::FADEIN_TIME);
}

}  // namespace

// Each row copies these into its own sources when it is constructed, so a change made through the
// returned reference reaches only rows constructed afterwards.
GlobalLeaderboardItem::Sources& GlobalLeaderboardItem::DefaultSources() {
  static Sources sources{
      [](const std::string& url, std::function<void(engine::TexturePtr)> done) {
        // Rows come and go as the list scrolls: an avatar seen lately is not downloaded again.
        // The cache is held to a budget of pixel bytes, not a count: one avatar may be large.
        static engine::image::TextureCache recent(std::size_t{8} << 20);
        // On a hit, done runs before this call returns, so LoadAvatar's callback can run while
        // LoadAvatar is still on the stack.
        if (auto hit = recent.find(url)) return done(std::move(hit));
        auto* api = Network::APIHandler::Instance();
        if (!api) return done(nullptr);
        // The url is captured by copy because the reply may come after the caller's string has
        // changed or gone.
        api->GetAvatarFromUrl(Network::ReplyOwner::None(), url, [url, done = std::move(done)](engine::TexturePtr texture) {
          // Only a real texture is kept, so a failed download is tried again the next time the url
          // is asked for.
          if (texture) recent.put(url, texture);
          done(std::move(texture));
        });
      },
      [](const std::string& code) -> engine::TexturePtr {
        if (auto* loc = Localization::LocalizationSystem::Instance()) return loc->GetFlag(code);
        return nullptr;
      },
      [](std::int32_t club, engine::TexturePtr* icon) {
        auto* api = Network::APIHandler::Instance();
        return api && api->TryGetClubIcons(club, icon) && icon && *icon;
      },
      [] { return Utils::UniversalConstants::userAvatarTexture; },
  };
  return sources;
}

void GlobalLeaderboardItem::Initialize(const PlayerItem& item, MetricsType metric, std::int32_t rank,
                                       const std::string& clubName) {
  _playerItem = item;
  // Example: a row asks for an avatar at generation 4, then Reset makes it 5 and the next
  // Initialize 6. The late reply still carries 4 and is dropped.
  ++_generation;
  _initialized = true;
  if (rankTxt) rankTxt->text = std::to_string(rank);
  if (playerNameTxt) playerNameTxt->text = item.name;
  if (playerClubTxt) {
    playerClubTxt->node().set_active(!clubName.empty());
    playerClubTxt->text = clubName;
  }
  const std::optional<std::string> value = item.value;
  if (valueTxt) valueTxt->text = metric == MetricsType::amount ? ToFormattedCurrency(value) : ToFormattedNumber(value);
  // Only a zero amount hides the box. A zero in another metric, or a blank value, leaves it
  // showing.
  if (valueBox) valueBox->set_active(!(metric == MetricsType::amount && ReadsAsZero(item.value)));
  // The row must be active before LoadImages, which starts nothing for a row hidden in the
  // hierarchy.
  node().set_active(true);
  LoadImages();
}

void GlobalLeaderboardItem::Initialize(const SelfData& self, MetricsType metric, const std::string& clubName) {
  // Reset comes first because it clears _isSelfData and hides the rank change, both of which are
  // set just below. The other overload touches neither, so a row that showed the player's own data
  // needs a Reset before it is filled for someone else.
  Reset();
  _isSelfData = true;
  selfData = self;
  ShowRankChange(self.rankChange);
  Initialize(SelfData::GetPlayerItem(self), metric, self.rank, clubName);
}

void GlobalLeaderboardItem::ShowRankChange(std::int32_t change) {
  if (!rankChangeContent) return;
  if (change == 0) {
    rankChangeContent->set_active(false);
    return;
  }
  const Color c = change > 0 ? _rankUpColor : _rankDownColor;
  // A change of -3 shows as 3 in the down colour, with the arrow flipped by a y scale of -1. llabs
  // works in long long, so even the lowest 32-bit value has a valid absolute value.
  rankChangeTxt->text = ToFormattedNumber(static_cast<long long>(std::llabs(change)));
  rankChangeTxt->color = c;
  rankChangeImg->color = c;
  engine::tween::scale(&rankChangeImg->node(), Vec2{1, change > 0 ? 1.0f : -1.0f}, 0.02f);
  rankChangeContent->set_active(true);
  if (auto* layout = rankSection ? rankSection->get_component<engine::LayoutGroup>() : nullptr) layout->rebuild_now();
}

void GlobalLeaderboardItem::Reset() {
  ++_generation;
  _initialized = false;
  if (playerNameTxt) playerNameTxt->text.clear();
  if (playerClubTxt) {
    playerClubTxt->text.clear();
    playerClubTxt->node().set_active(false);
  }
  if (valueTxt) valueTxt->text.clear();
  if (rankTxt) rankTxt->text.clear();
  if (valueBox) valueBox->set_active(false);
  for (Image* image : {playerImg, playerContryImg, playerClubImg}) {
    if (!image) continue;
    engine::tween::fade(image, 0, kResetFade).set_update(engine::UpdateType::Normal, true);
    image->node().set_active(false);
  }
  if (ContryImImgHolder) ContryImImgHolder->set_active(false);
  _clubIconTexture.reset();
  if (rankChangeContent) rankChangeContent->set_active(false);
  _clubLookup.stop();
  _imageSequence.stop();
  _isSelfData = false;
  _playerItem = PlayerItem();
}

void GlobalLeaderboardItem::LoadImages() {
  _imageSequence.stop();
  // Cleared before the visibility check, so a row filled while hidden is still marked as unloaded
  // and on_enable starts the sequence later.
  _imagesLoaded = false;
  if (!node().active_in_hierarchy()) return;
  _imageSequence = start_task("RowImages", ImageSequence(_generation));
}

// The player's own row loads its pictures each time it is shown, which picks up an own avatar
// changed meanwhile. Other rows do so only if their last sequence didn't finish.
void GlobalLeaderboardItem::on_enable() {
  if (nameClubTxtSection) {
    std::vector<engine::LayoutGroup*> groups;
    nameClubTxtSection->get_components_in_children<engine::LayoutGroup>(groups);
    for (auto* group : groups) group->rebuild_now();
  }
  // Rows filled while hidden (the collapsed panel) load their pictures when they show.
  if (_initialized && (_isSelfData || !_imagesLoaded)) LoadImages();
}

void GlobalLeaderboardItem::on_disable() {
  // Tasks stop with the row; a row shown again asks for its pictures again.
}

// Spreads the work over three frames, so that a list filled in one go doesn't ask for all its
// pictures in the same frame.
engine::Task GlobalLeaderboardItem::ImageSequence(std::uint64_t generation) {
  co_await engine::next_frame();
  LoadAvatar(generation);
  co_await engine::next_frame();
  LoadFlag();
  co_await engine::next_frame();
  _clubLookup.stop();
  _clubLookup = start_task("ClubIcon", ClubIconLookup(generation));
  // Means that every picture has been asked for, not that it has arrived: the avatar and the club
  // icon may still be on their way.
  _imagesLoaded = true;
}

void GlobalLeaderboardItem::LoadAvatar(std::uint64_t generation) {
  if (!playerImg) return;
  if (_isSelfData && sources.ownAvatar) {
    if (auto own = sources.ownAvatar()) {
      Utils::HidePicturePlaceholder(*playerImg);
      playerImg->texture = own;
      // Fading from the present alpha keeps an own avatar that is already showing from blinking
      // when the row is shown again.
      FadeIn(playerImg, playerImg->color.a);
      return;
    }
  }
  // The initials stand in until the picture comes, and for good when there is none.
  Utils::ShowAvatarPlaceholder(*playerImg, _playerItem.name);
  FadeIn(playerImg, 0);
  if (IsBlank(_playerItem.image) || !sources.avatar) return;
  // Copied for the log line, since _playerItem may hold another player by the time the reply
  // comes.
  const std::uint64_t player = _playerItem.playerId;
  sources.avatar(_playerItem.image, Network::ReplyOwner(this).Tie([this, generation, player](engine::TexturePtr texture) {
    if (!texture) {
      MyLogger::Log("Unable to load avatar with player id : " + std::to_string(player));
      return;
    }
    // The row may have gone, or moved on to another player, while the picture was on its way.
    if (generation != _generation || !playerImg) {
      MyLogger::Log("This didn't work");
      return;
    }
    Utils::HidePicturePlaceholder(*playerImg);
    playerImg->texture = std::move(texture);
    playerImg->color = Color::white();
    FadeIn(playerImg, 0);
  }));
}

void GlobalLeaderboardItem::LoadFlag() {
  if (!playerContryImg) return;
  std::string code = _playerItem.countryCode;
  // The flag source expects lower case, so "DE" is looked up as "de".
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  engine::TexturePtr flag = sources.flag ? sources.flag(code) : nullptr;
  if (!flag) {
    MyLogger::Log("Unable to load texture with flag code : " + code);
    playerContryImg->node().set_active(false);
    if (ContryImImgHolder) ContryImImgHolder->set_active(false);
    return;
  }
  playerContryImg->texture = std::move(flag);
  if (ContryImImgHolder) ContryImImgHolder->set_active(true);
  FadeIn(playerContryImg, 0);
}

// Asks the source again each frame until it has the icon. The wait has no time limit: it ends when
// the icon is found, the generation changes or the task is stopped.
engine::Task GlobalLeaderboardItem::ClubIconLookup(std::uint64_t generation) {
  if (!playerClubImg) co_return;
  // Hidden first, so an earlier club's icon doesn't show beside the new player during the wait.
  playerClubImg->node().set_active(false);
  for (;;) {
    if (generation != _generation) co_return;
    engine::TexturePtr icon;
    if (sources.clubIcon && sources.clubIcon(_playerItem.mostPlayedclubId, &icon) && icon) {
      // Copied before the move on the next line, which leaves icon empty.
      _clubIconTexture = icon;
      playerClubImg->texture = std::move(icon);
      FadeIn(playerClubImg, 0);
      co_return;
    }
    co_await engine::next_frame();
  }
}

// ---- the pool

void GlobalLeaderboardPool::Init(std::function<GlobalLeaderboardItem*(Node*)> make, Node* container) {
  // Both members are set before the pool is built, because its create callback reads them through
  // this. The pool object must therefore stay at the same address after Init.
  _make = std::move(make);
  itemParent = container;
  engine::ObjectPool<GlobalLeaderboardItem*>::Options options;
  options.create = [this]() -> GlobalLeaderboardItem* {
    if (!_make || !itemParent) return nullptr;
    ++_created;
    return _make(itemParent);
  };
  options.on_release = [](GlobalLeaderboardItem*& row) {
    // Reset also changes the generation, so a picture still loading for the released row is not
    // put on its next player.
    row->Reset();
    row->node().set_active(false);
  };
  // Rows live under the container and go with it; the pool never outlives them on purpose.
  options.initial_capacity = kInitialCapacity;
  options.max_idle = kMaxKept;
  _pool = std::make_unique<engine::ObjectPool<GlobalLeaderboardItem*>>(std::move(options));
}

// Gives null before Init, or when a new row can't be made, so callers must check.
GlobalLeaderboardItem* GlobalLeaderboardPool::Take() {
  if (!_pool) return nullptr;
  return _pool->take();
}

void GlobalLeaderboardPool::Release(GlobalLeaderboardItem* row) {
  if (_pool && row) _pool->release(row);
}

}  // namespace Varnelo::GlobalLeaderboard
