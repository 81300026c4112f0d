/*
 * Runs the two-step choice of a leaderboard filter. Once the category data is there, the chooser
 * makes one item per sub-category; clicking one calls back into the chooser, which rebuilds the
 * list of parent tags, and clicking a tag there records it. Items light their own ring, while the
 * chooser darkens the others. Pictures are polled frame by frame, as they may arrive after the
 * items. A language update rewrites the texts of existing items, at once or when the component is
 * next enabled.
 */
#include "global_leaderboard/global_leaderboard_category.hpp"

#include "engine/node.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
#include "localization/localization_system.hpp"
#include "network/api/api_handler.hpp"
#include "core/logger/my_logger.hpp"

namespace Varnelo::GlobalLeaderboard {

using Localization::LocalizationSystem;
using Network::MyLogger;

namespace {

engine::TexturePtr FromMap(const std::map<std::int32_t, engine::TexturePtr>& map, std::int32_t id) {
  auto it = map.find(id);
  return it == map.end() ? nullptr : it->second;
}

// Tells a missing key from a key stored with a null texture, which FromMap alone cannot: the
// look-ups keep polling for the first and stop at the second.
bool InMap(const std::map<std::int32_t, engine::TexturePtr>& map, std::int32_t id) { return map.count(id) != 0; }

void Show(engine::Image* image, engine::TexturePtr texture) {
  if (!image) return;
  image->texture = std::move(texture);
  image->node().set_active(image->texture != nullptr);
}

}  // namespace

std::string GlobalLeaderboardCategory::ShowingText(const std::string& name) {
  std::string text = LocalizationSystem::GetLocalizedValue("showingTypeLeaderboard");
  const std::string placeholder = "{{leaderboardType}}";
  // Replaces the first placeholder only; a text without one comes back unchanged. "Showing
  // {{leaderboardType}}" with the name "Clubs" gives "Showing Clubs".
  if (auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), name);
  return text;
}

// ---- items

void GlobalLeaderboardSubCatItem::Set(const Utils::SubCategory& sub) {
  subCat = sub;
  if (subCatNameTxt) subCatNameTxt->text = sub.subCategory;
  if (subCatImg) subCatImg->node().set_active(false);
  // Needed when an item is reused: on_enable returns early while a texture is held, so the picture
  // of the new sub-category would not be looked up.
  subCatImgTex.reset();
  if (node().active_in_hierarchy()) on_enable();
  // Set runs again on a language refresh, so the listener is added only when the button has none;
  // a second one would run Click twice per press.
  if (auto* button = node().get_component<engine::Button>(); button && button->on_click.listener_count() == 0)
    button->on_click.add_listener([this] { Click(); });
}

void GlobalLeaderboardSubCatItem::on_enable() {
  if (subCatImgTex) return;
  _lookup.stop();
  _lookup = start_task("SubCatPicture", LookUpPicture());
}

engine::Task GlobalLeaderboardSubCatItem::LookUpPicture() {
  for (;;) {
    auto* api = Network::APIHandler::Instance();
    // A categoryImage callback, when set, replaces the REST map completely. Its null means not yet
    // and is asked again next frame, whereas a null texture stored in the map ends the wait with
    // the image hidden.
    if (chooser && chooser->categoryImage) {
      if (auto tex = chooser->categoryImage(subCat.subCategoryId)) {
        subCatImgTex = tex;
        Show(subCatImg, tex);
        co_return;
      }
    } else if (api && InMap(api->CategoryImages(), subCat.subCategoryId)) {
      subCatImgTex = FromMap(api->CategoryImages(), subCat.subCategoryId);
      Show(subCatImg, subCatImgTex);
      co_return;
    }
    co_await engine::next_frame();
  }
}

void GlobalLeaderboardSubCatItem::Click() {
  if (!chooser) return;
  chooser->SelectSubCategory(subCat);
  if (chooser->onSubCategoryPicked) chooser->onSubCategoryPicked();
  // Comes after SelectSubCategory, which darkens the sub-category rings, this one included.
  if (selectRing) selectRing->set_active(true);
}

void GlobalLeaderboardParentItem::Set(const Utils::ParentTag& tag) {
  parentTagInSubCat = tag;
  if (parentNameTxt) parentNameTxt->text = tag.name;
  if (auto* button = node().get_component<engine::Button>(); button && button->on_click.listener_count() == 0)
    button->on_click.add_listener([this] { Click(); });
  if (node().active_in_hierarchy()) on_enable();
}

void GlobalLeaderboardParentItem::on_enable() {
  if (IconHolder) IconHolder->set_active(false);
  _lookup.stop();
  _lookup = start_task("ParentPictures", LookUpPictures());
}

engine::Task GlobalLeaderboardParentItem::LookUpPictures() {
  // The two pictures arrive independently, so each has its own flag and is shown as soon as it is
  // found; the task ends once both are settled.
  bool havePicture = false, haveIcon = false;
  while (!havePicture || !haveIcon) {
    auto* api = Network::APIHandler::Instance();
    const std::int32_t id = parentTagInSubCat.id;
    if (!havePicture) {
      engine::TexturePtr tex;
      if (chooser && chooser->categoryImage) {
        tex = chooser->categoryImage(id);
        havePicture = tex != nullptr;
      } else if (api && InMap(api->CategoryImages(), id)) {
        tex = FromMap(api->CategoryImages(), id);
        havePicture = true;
      }
      if (havePicture) {
        parentImgTex = tex;
        Show(parentImg, tex);
      }
    }
    if (!haveIcon) {
      engine::TexturePtr tex;
      if (chooser && chooser->subCatIcon) {
        tex = chooser->subCatIcon(id);
        haveIcon = tex != nullptr;
      } else if (api && InMap(api->SubCatIcons(), id)) {
        tex = FromMap(api->SubCatIcons(), id);
        haveIcon = true;
      }
      if (haveIcon) {
        parentIconTex = tex;
        Show(parentIcon, tex);
        if (IconHolder) IconHolder->set_active(tex != nullptr);
      }
    }
    if (!havePicture || !haveIcon) co_await engine::next_frame();
  }
}

void GlobalLeaderboardParentItem::Click() {
  if (!chooser) return;
  // A lit ring marks this tag as the chosen one, so a second click takes the choice back.
  if (selectRing && selectRing->active_self()) {
    chooser->DeSelectAllParentTag();
    return;
  }
  chooser->SelectParentTag(parentTagInSubCat.id);
  if (selectRing) selectRing->set_active(true);
}

// ---- the chooser

void GlobalLeaderboardCategory::awake() {
  inflatedSubCatItems.clear();
  inflatedParentItems.clear();
}

void GlobalLeaderboardCategory::start() {
  _languageSub = LocalizationSystem::OnLanguageDataUpdated.Add([this] { CatRefreshText(); });
  start_task("CategoryFill", FillWhenReady());
}

engine::Task GlobalLeaderboardCategory::FillWhenReady() {
  co_await engine::next_frame();
  co_await engine::until([this] { return categorySO.HasCategory(); });
  if (subCatContainer)
    for (std::size_t i = subCatContainer->child_count(); i-- > 0;) subCatContainer->child(i)->destroy();
  const std::vector<Utils::Category>* categories = categorySO.Categories();
  if (!categories) co_return;
  for (const auto& category : *categories) {
    CurrentCategoryName = category.category;
    if (subCatTitle) subCatTitle->text = CurrentCategoryName;
    if (subCatDescription) subCatDescription->text = ShowingText(CurrentCategoryName);
    inflatedSubCatItems.clear();
    int index = 0;
    for (const auto& sub : category.subCategories) {
      if (!makeSubCatItem || !subCatContainer) break;
      GlobalLeaderboardSubCatItem* item = makeSubCatItem(subCatContainer);
      item->chooser = this;
      item->Set(sub);
      // The key is the position in subCategories; RefreshWhenReady relies on it to find the new
      // text for an item.
      inflatedSubCatItems[index++] = item;
    }
  }
  _filled = true;
}

void GlobalLeaderboardCategory::HideSubCatRings() {
  for (auto& [index, item] : inflatedSubCatItems)
    if (item->selectRing) item->selectRing->set_active(false);
  // The map holds only the items of the last category filled, so the container is walked as well
  // to reach the others.
  if (subCatContainer)
    for (std::size_t i = 0; i < subCatContainer->child_count(); ++i)
      if (auto* item = subCatContainer->child(i)->get_component<GlobalLeaderboardSubCatItem>(); item && item->selectRing)
        item->selectRing->set_active(false);
}

void GlobalLeaderboardCategory::HideParentRings() {
  for (auto& [index, item] : inflatedParentItems)
    if (item->selectRing) item->selectRing->set_active(false);
}

void GlobalLeaderboardCategory::SelectSubCategory(const Utils::SubCategory& subCat) {
  if (parentContainer)
    for (std::size_t i = parentContainer->child_count(); i-- > 0;) parentContainer->child(i)->destroy();
  HideSubCatRings();
  CurrentSubCategoryName = subCat.subCategory;
  SelectedSubCategory = subCat.subCategoryId;
  // The old items were just destroyed, so their pointers must leave the map before HideParentRings
  // can follow them.
  inflatedParentItems.clear();
  for (std::size_t i = 0; i < subCat.parentTags.size(); ++i) {
    const auto& tag = subCat.parentTags[i];
    if (!tag.isLeaderBoardDisplayable || !makeParentItem || !parentContainer) continue;
    GlobalLeaderboardParentItem* item = makeParentItem(parentContainer);
    item->chooser = this;
    item->Set(tag);
    // Keyed by position in parentTags, not by item count: if the middle one of three tags is not
    // displayable, the keys are 0 and 2.
    inflatedParentItems[static_cast<int>(i)] = item;
  }
  if (parentTitle) parentTitle->text = CurrentSubCategoryName;
  if (parentDescription) parentDescription->text = ShowingText(CurrentSubCategoryName);
}

void GlobalLeaderboardCategory::SelectParentTag(std::int32_t parentId) {
  CurrentParentName = categorySO.GetNameFromId(parentId).value_or("");
  SelectedParentTag = parentId;
  if (parentTitle) parentTitle->text = CurrentParentName;
  if (parentDescription) parentDescription->text = ShowingText(CurrentParentName);
  HideParentRings();
}

// Steps back one level, so title and description name the sub-category again. The rings stay as
// they are; DeSelectAllParentTag clears both.
void GlobalLeaderboardCategory::ResetSelectedParentTag() {
  SelectedParentTag = -1;
  CurrentParentName.clear();
  if (parentTitle) parentTitle->text = CurrentSubCategoryName;
  if (parentDescription) parentDescription->text = ShowingText(CurrentSubCategoryName);
}

void GlobalLeaderboardCategory::DeSelectAllParentTag() {
  ResetSelectedParentTag();
  HideParentRings();
}

void GlobalLeaderboardCategory::ResetSelectedSubCategory() {
  SelectedSubCategory = -1;
  CurrentSubCategoryName.clear();
  MyLogger::Log("Leaderboard filter subcategory reset");
}

void GlobalLeaderboardCategory::DeSelectAllSubCategory() {
  ResetSelectedSubCategory();
  HideSubCatRings();
}

void GlobalLeaderboardCategory::Reset() {
  // The sub-category goes first because ResetSelectedParentTag copies its name into the title; the
  // other way round, the old name would stay on screen.
  ResetSelectedSubCategory();
  ResetSelectedParentTag();
}

void GlobalLeaderboardCategory::ResetCategoryScreen() { HideSubCatRings(); }

void GlobalLeaderboardCategory::UpdateSelected(std::int32_t subCatId, std::int32_t parentId) {
  // Clears both names first, so an id of -1 leaves its name empty: a call with (7, -1) looks up
  // the sub-category name alone.
  Reset();
  // The names drive the leaderboard's title; the ids stay -1 and only shape the next request.
  if (subCatId != -1) CurrentSubCategoryName = categorySO.GetNameFromId(subCatId).value_or("");
  if (parentId != -1) CurrentParentName = categorySO.GetNameFromId(parentId).value_or("");
}

void GlobalLeaderboardCategory::CatRefreshText() {
  MyLogger::Log("category refresh text -- 1");
  // The flag keeps the request while the component is disabled and no task is started; on_enable
  // then picks it up.
  refreshTextCall = true;
  if (is_active_and_enabled()) start_task("CategoryRefresh", RefreshWhenReady());
}

void GlobalLeaderboardCategory::on_enable() {
  MyLogger::Log(std::string("refresh text ") + (refreshTextCall ? "True" : "False"));
  if (refreshTextCall) start_task("CategoryRefresh", RefreshWhenReady());
}

engine::Task GlobalLeaderboardCategory::RefreshWhenReady() {
  MyLogger::Log("category refresh text");
  refreshTextCall = false;
  co_await engine::until([this] { return categorySO.HasCategory(); });
  const std::vector<Utils::Category>* categories = categorySO.Categories();
  if (!categories || categories->empty()) co_return;
  const auto& first = categories->front();
  CurrentCategoryName = first.category;
  if (subCatTitle) subCatTitle->text = CurrentCategoryName;
  if (subCatDescription) subCatDescription->text = ShowingText(CurrentCategoryName);
  for (auto& [index, item] : inflatedSubCatItems) {
    // Items are reused, not remade; one whose position is past the end of the new list keeps its
    // old text.
    if (index < 0 || static_cast<std::size_t>(index) >= first.subCategories.size()) continue;
    item->Set(first.subCategories[static_cast<std::size_t>(index)]);
    MyLogger::Log("new text " + item->subCat.subCategory);
  }
}

}  // namespace Varnelo::GlobalLeaderboard
