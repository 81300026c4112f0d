/*
 * Holds the topic tree and the player's current choice, shared by the cards and the selection
 * screen. From converts a REST category into the tree's form. The selected card is kept as a raw
 * pointer guarded by a weak one, while its record is a separate copy and stays readable after the
 * card is destroyed.
 */
#include "lobby/category_so.hpp"

#include "lobby/category_list_item.hpp"

namespace Varnelo::BattleRoyal {

Category Category::From(const Utils::Category& rest) {
  Category out;
  out.id = rest.categoryId;
  out.name = rest.category;
  out.subCats.reserve(rest.subCategories.size());
  for (const auto& sub : rest.subCategories) {
    SubCat s;
    s.subCategoryId = sub.subCategoryId;
    s.subCategory = sub.subCategory;
    s.subCategoryImgUrl = sub.image;
    s.parentTagItems.reserve(sub.parentTags.size());
    // The values fill the tag by position, so this order must follow the struct's member order.
    for (const auto& tag : sub.parentTags)
      s.parentTagItems.push_back({tag.id, tag.name, tag.image, tag.icon, tag.isLeaderBoardDisplayable});
    out.subCats.push_back(std::move(s));
  }
  return out;
}

CategorySO& CategorySO::Shared() {
  static CategorySO store;
  return store;
}

CatergoryListItem* CategorySO::CurrentSelectedItem() const { return _selectedItem.expired() ? nullptr : _selectedRaw; }

// A null item still stores the record: the selection then has a topic but no card.
void CategorySO::SetCurrentSelectedItem(CatergoryListItem* item, const CategoryAndParentTagItem& record) {
  _selectedRaw = item;
  _selectedItem = item ? item->weak() : std::weak_ptr<engine::Component>();
  _selectedRecord = record;
}

void CategorySO::ClearSelection() {
  _selectedRaw = nullptr;
  _selectedItem.reset();
  _selectedRecord.reset();
}

engine::TexturePtr CategorySO::ClubImageFor(std::int32_t parentTagId) const {
  // The scan does not stop at a match, so of two rows with the same id the later one wins; no
  // match gives null.
  engine::TexturePtr found;
  for (const auto& row : TempClubImages)
    if (row.imageId == parentTagId) found = row.sprite;
  return found;
}

// Looks only in the first category. A sub-category name beats a tag name with the same id, and an
// empty name counts as no match.
std::optional<std::string> CategorySO::GetNameFromId(std::int32_t id) {
  if (Categorys.empty()) return std::nullopt;
  const Category& first = Categorys.front();
  for (const auto& sub : first.subCats)
    if (sub.subCategoryId == id && !sub.subCategory.empty()) return sub.subCategory;
  if (!_idNameMap) _idNameMap.emplace();
  if (auto it = _idNameMap->find(id); it != _idNameMap->end()) return it->second;
  for (const auto& sub : first.subCats) {
    for (const auto& tag : sub.parentTagItems) {
      if (tag.id != id) continue;
      if (!tag.name.empty()) {
        (*_idNameMap)[id] = tag.name;
        return tag.name;
      }
      break;  // only the first tag with the id counts in each sub-category
    }
  }
  return std::nullopt;
}

}  // namespace Varnelo::BattleRoyal
