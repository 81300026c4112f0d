// One row: values by metric, rank changes, pictures that arrive late, the default flag.
#include <gtest/gtest.h>

#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "global_leaderboard/gl_kit.hpp"
#include "global_leaderboard/global_leaderboard_item.hpp"
#include "localization/flag_store.hpp"
#include "ui/picture_placeholder.hpp"

namespace {

using namespace gltest;
using GL::GlobalLeaderboardItem;
using GL::MetricsType;
using GL::PlayerItem;

// Checks what a single leaderboard row shows, using a row spawned in a scene whose picture sources
// are replaced by local functions. Flags and club icons are answered at once, while avatar
// requests queue in a list, so a test decides when, in what order and with what result they
// finish. The usual path is Initialize, then some frames for the pictures, then a look at the
// row's own widgets. The last test covers the pool that hands such rows out and takes them back.
class RowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sources.avatar = [this](const std::string& url, std::function<void(engine::TexturePtr)> done) {
      pending.emplace_back(url, std::move(done));
    };
    // The textures are static so that repeated calls return the same pointers. The match is on
    // lower-case "de", while Item passes "DE" by default.
    sources.flag = [](const std::string& code) -> engine::TexturePtr {
      static auto fallback = Varnelo::Localization::FlagStore::MakeDefaultFlag(8, 6);
      static auto de = Varnelo::Localization::FlagStore::MakeDefaultFlag(8, 6);
      if (code == "de") return de;
      return fallback;  // the localization system's default for any unknown code
    };
    // Only club 105, the one Item uses, has an icon; for other clubs the output is left untouched
    // and false is returned.
    sources.clubIcon = [this](std::int32_t club, engine::TexturePtr* icon) {
      if (club != 105) return false;
      *icon = clubIcon;
      return true;
    };
    sources.ownAvatar = [] { return engine::TexturePtr(); };
    row = GL::SpawnLeaderboardRow(scene.lobby, true);
    ASSERT_NE(row, nullptr);
    row->sources = sources;
    scene.h.step();
  }
  // The avatar URL is built from the name, so items with different names ask for different
  // pictures even though the player id is 9 each time.
  PlayerItem Item(std::string name, std::string value, std::string flag = "DE") {
    return PlayerItem(9, name, "avatar://" + name, value, 105, flag);
  }

  Scene scene;
  GlobalLeaderboardItem::Sources sources;
  // Requests in the order the row made them; calling an entry's second member delivers the
  // picture, or a failure when given null.
  std::vector<std::pair<std::string, std::function<void(engine::TexturePtr)>>> pending;
  engine::TexturePtr clubIcon = Varnelo::Localization::FlagStore::MakeDefaultFlag(4, 4);
  GlobalLeaderboardItem* row = nullptr;
};

// An amount gets a "$" and hides its box when it is zero in any spelling, so "0.00" is hidden as
// well as "0". Text that isn't a number, such as "n/a", stays visible, and a score of "0" is a
// real result and is shown.
TEST_F(RowTest, ValueBoxByMetric) {
  struct Case {
    MetricsType metric;
    const char* value;
    bool shown;
    const char* text;
  };
  const Case cases[] = {
      {MetricsType::amount, "0", false, "$0"},       {MetricsType::amount, "0.00", false, "$0.00"},
      {MetricsType::amount, "12.50", true, "$12.50"}, {MetricsType::amount, "n/a", true, "$n/a"},
      {MetricsType::score, "0", true, "0"},          {MetricsType::streak, "1234", true, "1234"},
  };
  for (const auto& c : cases) {
    // One row serves all the cases, so "12.50" also proves that the box returns after "0.00" hid
    // it.
    row->Initialize(Item("a", c.value), c.metric, 7, "Flags");
    EXPECT_EQ(row->valueBox->active_self(), c.shown) << c.value;
    EXPECT_EQ(row->valueTxt->text, c.text) << c.value;
    EXPECT_EQ(row->rankTxt->text, "7");
  }
  row->Initialize(Item("b", "5"), MetricsType::score, 8, "");
  EXPECT_FALSE(row->playerClubTxt->node().active_self()) << "no club name, no club label";
}

// The sign of rankChange picks the colour and the arrow's direction, and the text carries only the
// magnitude: -3 gives "3" with the arrow flipped to a y scale of -1, and 1200 gives "1,200"
// upright.
TEST_F(RowTest, RankChangeColourAndArrow) {
  GL::SelfData self;
  self.playerId = 9;
  self.rank = 40;
  self.value = "10";
  self.rankChange = -3;
  row->Initialize(self, MetricsType::score, "Flags");
  scene.h.advance(0.1);
  EXPECT_TRUE(row->rankChangeContent->active_self());
  EXPECT_EQ(row->rankChangeTxt->text, "3");
  EXPECT_EQ(row->rankChangeTxt->color, row->_rankDownColor);
  EXPECT_FLOAT_EQ(row->rankChangeImg->node().scale().y, -1);
  self.rankChange = 1200;
  row->Initialize(self, MetricsType::score, "Flags");
  scene.h.advance(0.1);
  EXPECT_EQ(row->rankChangeTxt->text, "1,200");
  EXPECT_EQ(row->rankChangeTxt->color, row->_rankUpColor);
  // The same row was flipped by the -3 above, so the upward case must set the scale back
  // explicitly.
  EXPECT_FLOAT_EQ(row->rankChangeImg->node().scale().y, 1);
  self.rankChange = 0;
  row->Initialize(self, MetricsType::score, "Flags");
  EXPECT_FALSE(row->rankChangeContent->active_self());
}

TEST_F(RowTest, AReusedRowShowsOnlyItsNewPlayersAvatar) {
  row->Initialize(Item("first", "1"), MetricsType::score, 4, "");
  // Time must pass before the row is reused, because the avatar is requested a frame after
  // Initialize; both requests are then pending below.
  scene.h.advance(0.1);
  row->Initialize(Item("second", "2"), MetricsType::score, 4, "");
  scene.h.advance(0.1);
  ASSERT_EQ(pending.size(), 2u);
  auto first = Varnelo::Localization::FlagStore::MakeDefaultFlag(2, 2);
  auto second = Varnelo::Localization::FlagStore::MakeDefaultFlag(3, 3);
  // The answers are delivered in reverse order, so a row that simply took the latest arrival would
  // end up with the first player's picture.
  pending[1].second(second);
  pending[0].second(first);  // late, for the player the row no longer shows
  // Leaves time for the picture to reach full opacity, which the alpha check below relies on.
  scene.h.advance(0.6);
  EXPECT_EQ(row->playerImg->texture, second);
  EXPECT_TRUE(row->playerImg->node().active_self());
  EXPECT_FLOAT_EQ(row->playerImg->color.a, 1);
}

// The initials on a circle stand in while the avatar comes and for good when it fails; the
// picture, when it comes, shows untinted.
TEST_F(RowTest, AFailedAvatarLeavesTheInitialsOnACircle) {
  row->Initialize(Item("ana maria", "1"), MetricsType::score, 4, "");
  scene.h.advance(0.1);
  ASSERT_EQ(pending.size(), 1u);
  pending[0].second(nullptr);
  scene.h.advance(0.6);
  const auto* p = Varnelo::Utils::PlaceholderOf(*row->playerImg);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kind, Varnelo::Utils::PicturePlaceholder::Kind::Avatar);
  // One upper-case initial per word: "ana maria" becomes "AM".
  EXPECT_EQ(p->mark->text, "AM");
  EXPECT_TRUE(row->playerImg->node().active_self());
  EXPECT_FLOAT_EQ(row->playerImg->color.a, 1);
  // A corner radius of half the width turns the square into a circle.
  EXPECT_FLOAT_EQ(row->playerImg->corner_radius, row->playerImg->node().size().x * 0.5f);

  // Reuses the row that has just fallen back to initials, so a picture that does arrive must
  // remove the placeholder and its tint.
  row->Initialize(Item("bo", "2"), MetricsType::score, 5, "");
  scene.h.advance(0.1);
  ASSERT_EQ(pending.size(), 2u);
  auto picture = Varnelo::Localization::FlagStore::MakeDefaultFlag(3, 3);
  pending[1].second(picture);
  scene.h.advance(0.6);
  EXPECT_EQ(Varnelo::Utils::PlaceholderOf(*row->playerImg), nullptr);
  EXPECT_EQ(row->playerImg->texture, picture);
  EXPECT_EQ(row->playerImg->color, engine::Color::white());
  // The picture keeps the avatar's circle.
  EXPECT_GE(row->playerImg->corner_radius, row->playerImg->node().size().x * 0.5f);
}

// Follows the loading order frame by frame: nothing is requested during Initialize, the avatar
// goes out on the first step, the flag appears on the second, and the club icon is there after a
// further 0.1 seconds.
TEST_F(RowTest, PicturesArriveOneAFrameAndResetClearsThem) {
  row->Initialize(Item("a", "1", ""), MetricsType::score, 4, "Flags");
  EXPECT_TRUE(pending.empty()) << "the avatar waits a frame";
  scene.h.step();
  EXPECT_EQ(pending.size(), 1u);
  EXPECT_FALSE(row->ContryImImgHolder->active_self());
  scene.h.step();
  EXPECT_TRUE(row->ContryImImgHolder->active_self()) << "no code still shows the default flag";
  EXPECT_NE(row->playerContryImg->texture, nullptr);
  scene.h.advance(0.1);
  EXPECT_EQ(row->playerClubImg->texture, clubIcon);
  EXPECT_TRUE(row->playerClubImg->node().active_self());
  // A cleared row must carry nothing over to its next player: name, club icon, flag and value box
  // all go.
  row->Reset();
  EXPECT_EQ(row->playerNameTxt->text, "");
  EXPECT_FALSE(row->playerClubImg->node().active_self());
  EXPECT_FALSE(row->ContryImImgHolder->active_self());
  EXPECT_FALSE(row->valueBox->active_self());
}

// Taking five rows more than the initial capacity makes the pool create exactly five. Once all are
// released, taking the same number again must leave Created() unchanged, which shows that released
// rows are handed out again.
TEST_F(RowTest, PoolReusesReleasedRows) {
  GL::GlobalLeaderboardPool pool;
  pool.Init([](engine::Node* parent) { return GL::SpawnLeaderboardRow(parent); }, scene.lobby);
  EXPECT_EQ(pool.Created(), GL::GlobalLeaderboardPool::kInitialCapacity);
  std::vector<GlobalLeaderboardItem*> taken;
  for (std::size_t i = 0; i < GL::GlobalLeaderboardPool::kInitialCapacity + 5; ++i) taken.push_back(pool.Take());
  EXPECT_EQ(pool.Created(), GL::GlobalLeaderboardPool::kInitialCapacity + 5);
  taken[0]->Initialize(Item("a", "1"), MetricsType::score, 4, "");
  for (auto* r : taken) pool.Release(r);
  // Release both hides the row and clears its contents, so the name set above is gone.
  EXPECT_FALSE(taken[0]->node().active_self());
  EXPECT_EQ(taken[0]->playerNameTxt->text, "");
  for (std::size_t i = 0; i < taken.size(); ++i) pool.Take();
  EXPECT_EQ(pool.Created(), GL::GlobalLeaderboardPool::kInitialCapacity + 5);
}

}  // namespace
