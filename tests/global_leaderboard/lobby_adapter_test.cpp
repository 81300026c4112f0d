// The lobby's category store as the leaderboard reads it.
#include <gtest/gtest.h>

#include "lobby/category_so.hpp"
#include "scenes/lobby_leaderboard.hpp"
#include "global_leaderboard/gl_kit.hpp"

namespace {

// Reads the shared lobby store through the source that LobbyLeaderboardCategories returns. The
// source is taken while the store is empty and kept throughout, so the later expectations show
// that it follows the store instead of a snapshot. The store outlives the test, so its categories
// are copied first and put back at the end.
TEST(LobbyAdapterTest, ReadsTheLobbysCategoryStore) {
  auto& store = Varnelo::BattleRoyal::CategorySO::Shared();
  const auto kept = store.Categorys;
  store.Categorys.clear();
  store.ClearMap();
  const auto source = Varnelo::Scenes::LobbyLeaderboardCategories();
  EXPECT_FALSE(source.HasCategory());
  for (const auto& c : gltest::CategoryHolder::Sample()) store.Categorys.push_back(Varnelo::BattleRoyal::Category::From(c));
  ASSERT_TRUE(source.HasCategory());
  const auto* records = source.Categories();
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ(records->front().subCategories.at(0).subCategory, "Flags");
  ASSERT_EQ(records->front().subCategories.at(0).parentTags.size(), 3u);
  // The adapter passes a non-displayable tag through with its flag; it doesn't filter it out.
  EXPECT_FALSE(records->front().subCategories.at(0).parentTags[2].isLeaderBoardDisplayable);
  EXPECT_EQ(source.GetNameFromId(101), "Flags of Europe");
  // A club of a later category is named too, not only those of the first.
  Varnelo::Utils::Category history;
  history.category = "History";
  history.categoryId = 2;
  Varnelo::Utils::SubCategory ages;
  ages.subCategory = "Ages";
  ages.subCategoryId = 20;
  ages.parentTags = {{201, "Bronze Age", "", "", true}};
  history.subCategories = {ages};
  store.Categorys.push_back(Varnelo::BattleRoyal::Category::From(history));
  // Names were already looked up before History was added, so the map is cleared before 201 and 20
  // are asked for.
  store.ClearMap();
  EXPECT_EQ(source.GetNameFromId(201), "Bronze Age");
  // Sub-category ids and club ids go through the same lookup: 20 is a sub-category, 201 a club
  // inside it.
  EXPECT_EQ(source.GetNameFromId(20), "Ages");
  EXPECT_EQ(source.GetNameFromId(101), "Flags of Europe");
  EXPECT_FALSE(source.GetNameFromId(999).has_value());
  store.Categorys.pop_back();
  // A new tree in the store is seen at once.
  store.Categorys.front().name = "Quiz";
  records = source.Categories();
  ASSERT_NE(records, nullptr);
  ASSERT_FALSE(records->empty());
  EXPECT_EQ(records->front().category, "Quiz");
  store.Categorys = kept;
  store.ClearMap();
}

}  // namespace
