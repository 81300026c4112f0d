#pragma once
// The category store: the lobby's own copy of the server's category tree (category,
// sub-category, parent tag), the topic the player chose or joined, its picture and the fallback
// question pictures of that topic, and the club picture table. One store for the run: the
// choice made in the lobby is read in the game scene.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/texture.hpp"
#include "core/records/rest_records.hpp"

namespace engine {
class Component;
}

namespace Varnelo::BattleRoyal {

class CatergoryListItem;

struct ParentTagInSubCat {
  std::int32_t id = 0;
  std::string name;
  std::string image;  // the card picture
  std::string icon;   // the topic icon; may be empty
  bool isLeaderBoardDisplayable = false;
  friend bool operator==(const ParentTagInSubCat&, const ParentTagInSubCat&) = default;
};

struct SubCat {
  std::int32_t subCategoryId = 0;
  std::string subCategory;
  std::string subCategoryImgUrl;
  std::vector<ParentTagInSubCat> parentTagItems;
  friend bool operator==(const SubCat&, const SubCat&) = default;
};

// Not the REST record of the same name: this is the lobby's copy of one category.
struct Category {
  std::int32_t id = 0;
  std::string name;
  std::vector<SubCat> subCats;

  static Category From(const Utils::Category& rest);
  friend bool operator==(const Category&, const Category&) = default;
};

// The choice behind one card.
struct CategoryAndParentTagItem {
  std::int32_t id = 0;  // of the category
  std::string name;
  std::int32_t subCatId = 0;
  std::string subCatName;
  std::int32_t parentTagItemId = 0;
  std::string parentTagItemName;
  std::string parentTagItemImage;
  engine::TexturePtr ClubImage;  // from the club picture table, or none
};

struct TempClubImage {
  std::int32_t imageId = 0;  // a parent tag id
  engine::TexturePtr sprite;
};

class CategorySO {
 public:
  CategoryAndParentTagItem currentCategoryAndParentTagItem;
  std::vector<Category> Categorys;
  engine::TexturePtr CurrentCategoryImage;
  std::vector<engine::TexturePtr> FallbackImages;
  std::vector<TempClubImage> TempClubImages;

  // The run's one store.
  static CategorySO& Shared();

  std::int32_t CurrentParentTag() const { return currentCategoryAndParentTagItem.parentTagItemId; }

  // The card last tapped, or nullptr once it is gone (the list is rebuilt on every showing).
  CatergoryListItem* CurrentSelectedItem() const;
  void SetCurrentSelectedItem(CatergoryListItem* item, const CategoryAndParentTagItem& record);
  // The record of the card last tapped; kept when the card itself is gone.
  const std::optional<CategoryAndParentTagItem>& CurrentSelectedRecord() const { return _selectedRecord; }
  void ClearSelection();

  // The club picture of a parent tag: the last row of the table with that id, or none.
  engine::TexturePtr ClubImageFor(std::int32_t parentTagId) const;

  void ClearMap() { _idNameMap.reset(); }
  // A display name for a sub-category or parent tag id of the first category; sub-category
  // names win, parent tag names are cached.
  std::optional<std::string> GetNameFromId(std::int32_t id);

 private:
  std::weak_ptr<engine::Component> _selectedItem;
  CatergoryListItem* _selectedRaw = nullptr;
  std::optional<CategoryAndParentTagItem> _selectedRecord;
  std::optional<std::map<std::int32_t, std::string>> _idNameMap;
};

}  // namespace Varnelo::BattleRoyal
