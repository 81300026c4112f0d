// The category store: the tree converted from the server's records, the name lookup with its
// cache, the club picture table and the choice of card, which outlives the card itself.
#include <gtest/gtest.h>

#include "engine/headless.hpp"
#include "engine/node.hpp"
#include "lobby/category_list_item.hpp"
#include "lobby/category_so.hpp"
#include "lobby/lobby_countdown.hpp"

namespace {

using namespace Varnelo::BattleRoyal;

// Two sub-categories with three parent tags between them. The id 11 is used twice, by the
// sub-category Countries and by a tag inside it, so that a lookup by 11 shows which of the two
// wins.
Varnelo::Utils::Category RestTree() {
  Varnelo::Utils::Category c;
  c.categoryId = 1;
  c.category = "Geography";
  Varnelo::Utils::SubCategory countries{"Countries", 11, "http://x/media/categories/11.webp", {}};
  countries.parentTags = {{101, "Flags", "http://x/101.webp", "http://x/i101.webp", true},
                          {11, "Same id as the sub-category", "http://x/11.webp", "", false}};
  Varnelo::Utils::SubCategory regions{"Regions", 12, "http://x/12.webp", {{104, "Subdivisions", "img", "", true}}};
  c.subCategories = {countries, regions};
  return c;
}

TEST(CategorySO, ConvertsTheServersTreeInOrder) {
  const Category c = Category::From(RestTree());
  EXPECT_EQ(c.id, 1);
  EXPECT_EQ(c.name, "Geography");
  // The sizes are asserted before indexing, since a shorter vector would be read past its end.
  ASSERT_EQ(c.subCats.size(), 2u);
  EXPECT_EQ(c.subCats[0].subCategoryId, 11);
  EXPECT_EQ(c.subCats[0].subCategory, "Countries");
  EXPECT_EQ(c.subCats[0].subCategoryImgUrl, "http://x/media/categories/11.webp");
  ASSERT_EQ(c.subCats[0].parentTagItems.size(), 2u);
  EXPECT_EQ(c.subCats[0].parentTagItems[0], (ParentTagInSubCat{101, "Flags", "http://x/101.webp", "http://x/i101.webp", true}));
  EXPECT_EQ(c.subCats[1].parentTagItems[0].name, "Subdivisions");
}

TEST(CategorySO, NameLookupPrefersSubCategoriesAndCachesParentTags) {
  CategorySO store;
  EXPECT_FALSE(store.GetNameFromId(101)) << "no tree, no name";
  store.Categorys = {Category::From(RestTree())};
  // Without a preference for sub-categories this would give "Same id as the sub-category", the
  // name of the tag with the same id.
  EXPECT_EQ(store.GetNameFromId(11), "Countries") << "an id that is both: the sub-category's name";
  EXPECT_EQ(store.GetNameFromId(104), "Subdivisions");
  EXPECT_FALSE(store.GetNameFromId(999));

  // The same id was looked up before the tree was set, so this also shows that the earlier miss
  // was not remembered.
  EXPECT_EQ(store.GetNameFromId(101), "Flags");
  // The tree is changed behind the cache's back: the old name can now only come from the cache,
  // the new one only from a fresh lookup after ClearMap.
  store.Categorys[0].subCats[0].parentTagItems[0].name = "Drapeaux";
  EXPECT_EQ(store.GetNameFromId(101), "Flags") << "cached until the language changes";
  store.ClearMap();
  EXPECT_EQ(store.GetNameFromId(101), "Drapeaux");
}

TEST(CategorySO, ClubPictureIsTheLastMatchingRow) {
  CategorySO store;
  auto a = engine::Texture::from_rgba(1, 1, {1, 2, 3, 255});
  auto b = engine::Texture::from_rgba(1, 1, {4, 5, 6, 255});
  // 101 has two rows, a and then b, and the later one is expected; 7 has none and gives null.
  store.TempClubImages = {{101, a}, {102, a}, {101, b}};
  EXPECT_EQ(store.ClubImageFor(101), b);
  EXPECT_EQ(store.ClubImageFor(102), a);
  EXPECT_EQ(store.ClubImageFor(7), nullptr);
}

TEST(CategorySO, TappingTwoCardsLeavesOnlyTheSecondChosen) {
  engine::Headless h;
  CategorySO store;
  // The flag is static and so shared with other tests in the program. It has to be true here,
  // since a tap while it is false leaves the confirm button hidden.
  LobbyCountdown::IsSafeToJoinLobby = true;
  engine::Node* confirm = h.engine().create_node("Confirm");
  confirm->set_active(false);
  // Both cards are given the same store and the same confirm button, while each has a marker of
  // its own. The tests below can so tell what a tap changes on the other card.
  auto card = [&](std::int32_t tag) {
    engine::Node* n = h.engine().create_node("Card" + std::to_string(tag));
    engine::Node* marker = n->add_child("Selected");
    auto* item = n->add_component<CatergoryListItem>();
    item->_categorySO = &store;
    item->_selectedImage = marker;
    CategoryAndParentTagItem record;
    record.parentTagItemId = tag;
    record.parentTagItemName = "Topic " + std::to_string(tag);
    item->Init(record, confirm, nullptr, {});
    return item;
  };
  auto* first = card(101);
  auto* second = card(102);
  EXPECT_FALSE(first->_selectedImage->active_self());

  first->OnClickMe();
  EXPECT_TRUE(confirm->active_self());
  second->OnClickMe();
  // The first card received no second tap; choosing another card has to clear its marker.
  EXPECT_FALSE(first->_selectedImage->active_self());
  EXPECT_TRUE(second->_selectedImage->active_self());
  EXPECT_EQ(store.CurrentSelectedItem(), second);
  EXPECT_EQ(store.currentCategoryAndParentTagItem.parentTagItemId, 102);

  // The list is rebuilt on every showing: the choice stays when its card is gone.
  second->node().destroy();
  h.step();
  // The card pointer must turn null once the node is destroyed, whereas the record is the store's
  // own data and keeps tag 102.
  EXPECT_EQ(store.CurrentSelectedItem(), nullptr);
  // Asserted first because the next line dereferences the result.
  ASSERT_TRUE(store.CurrentSelectedRecord());
  EXPECT_EQ(store.CurrentSelectedRecord()->parentTagItemId, 102);
}

TEST(CategorySO, ACardTappedInTheLastSecondsKeepsTheConfirmButtonHidden) {
  engine::Headless h;
  CategorySO store;
  engine::Node* confirm = h.engine().create_node("Confirm");
  confirm->set_active(false);
  auto* item = h.engine().create_node("Card")->add_component<CatergoryListItem>();
  item->_categorySO = &store;
  item->Init({}, confirm, nullptr, {});
  // Set after Init and just before the tap, so it is the value at the moment of the tap that is
  // tested.
  LobbyCountdown::IsSafeToJoinLobby = false;
  item->OnClickMe();
  EXPECT_FALSE(confirm->active_self());
  EXPECT_TRUE(item->IsSelected()) << "the choice is made all the same";
  // Put back because the static flag outlives this test and would hide the confirm button in later
  // ones.
  LobbyCountdown::IsSafeToJoinLobby = true;
}

}  // namespace
