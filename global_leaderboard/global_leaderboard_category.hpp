#pragma once
// The category chooser of the global leaderboard: a screen of sub-categories, then a screen of
// the chosen sub-category's parent tags. It holds what the player picked and shows what the
// server says it applied; the screen decides when a choice becomes a request.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/ui/texture.hpp"
#include "global_leaderboard/category_source.hpp"
#include "core/event.hpp"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

namespace Varnelo::GlobalLeaderboard {

class GlobalLeaderboardCategory;

class GlobalLeaderboardSubCatItem : public engine::Component {
 public:
  Utils::SubCategory subCat;
  engine::Text* subCatNameTxt = nullptr;
  engine::Image* subCatImg = nullptr;
  engine::TexturePtr subCatImgTex;
  engine::Node* selectRing = nullptr;
  GlobalLeaderboardCategory* chooser = nullptr;

  static constexpr auto layout_fields() {
    using I = GlobalLeaderboardSubCatItem;
    return std::tuple{engine::layout::field("subCatNameTxt", &I::subCatNameTxt),
                      engine::layout::field("subCatImg", &I::subCatImg),
                      engine::layout::field("selectRing", &I::selectRing)};
  }

  void Set(const Utils::SubCategory& sub);
  void Click();

 protected:
  // Items are made while their screen is hidden; the look-up runs once they show.
  void on_enable() override;

 private:
  engine::Task LookUpPicture();
  engine::TaskHandle _lookup;
};

class GlobalLeaderboardParentItem : public engine::Component {
 public:
  Utils::ParentTag parentTagInSubCat;
  engine::Text* parentNameTxt = nullptr;
  engine::Image* parentImg = nullptr;
  engine::TexturePtr parentImgTex;
  engine::Image* parentIcon = nullptr;
  engine::TexturePtr parentIconTex;
  engine::Node* IconHolder = nullptr;
  engine::Node* selectRing = nullptr;
  GlobalLeaderboardCategory* chooser = nullptr;

  static constexpr auto layout_fields() {
    using I = GlobalLeaderboardParentItem;
    return std::tuple{
        engine::layout::field("parentNameTxt", &I::parentNameTxt), engine::layout::field("parentImg", &I::parentImg),
        engine::layout::field("parentIcon", &I::parentIcon), engine::layout::field("IconHolder", &I::IconHolder),
        engine::layout::field("selectRing", &I::selectRing)};
  }

  void Set(const Utils::ParentTag& tag);
  void Click();

 protected:
  void on_enable() override;

 private:
  engine::Task LookUpPictures();
  engine::TaskHandle _lookup;
};

class GlobalLeaderboardCategory : public engine::Component {
 public:
  LeaderboardCategorySource categorySO;
  std::int32_t SelectedSubCategory = -1;
  std::int32_t SelectedParentTag = -1;
  std::string CurrentCategoryName, CurrentSubCategoryName, CurrentParentName;
  std::map<int, GlobalLeaderboardSubCatItem*> inflatedSubCatItems;
  std::map<int, GlobalLeaderboardParentItem*> inflatedParentItems;
  bool refreshTextCall = false;

  engine::Node* subCatContainer = nullptr;
  engine::Node* parentContainer = nullptr;
  std::function<GlobalLeaderboardSubCatItem*(engine::Node* container)> makeSubCatItem;
  std::function<GlobalLeaderboardParentItem*(engine::Node* container)> makeParentItem;
  engine::Text* subCatTitle = nullptr;
  engine::Text* subCatDescription = nullptr;
  engine::Text* parentTitle = nullptr;
  engine::Text* parentDescription = nullptr;

  static constexpr auto layout_fields() {
    using C = GlobalLeaderboardCategory;
    return std::tuple{engine::layout::field("subCatContainer", &C::subCatContainer),
                      engine::layout::field("parentContainer", &C::parentContainer),
                      engine::layout::field("subCatTitle", &C::subCatTitle),
                      engine::layout::field("subCatDescription", &C::subCatDescription),
                      engine::layout::field("parentTitle", &C::parentTitle),
                      engine::layout::field("parentDescription", &C::parentDescription)};
  }

  // Pictures by sub-category or parent tag id, and icons by parent tag id; the REST handler's
  // maps unless replaced. None while not (yet) there.
  std::function<engine::TexturePtr(std::int32_t)> categoryImage;
  std::function<engine::TexturePtr(std::int32_t)> subCatIcon;
  // The screen opens the parent-tag screen when a sub-category is picked.
  std::function<void()> onSubCategoryPicked;

  void SelectSubCategory(const Utils::SubCategory& subCat);
  void SelectParentTag(std::int32_t parentId);
  void DeSelectAllParentTag();
  void ResetSelectedParentTag();
  void DeSelectAllSubCategory();
  void ResetSelectedSubCategory();
  void Reset();
  void ResetCategoryScreen();
  void UpdateSelected(std::int32_t subCatId, std::int32_t parentId);
  void CatRefreshText();
  // True once the sub-category items are made.
  bool Filled() const { return _filled; }

  static std::string ShowingText(const std::string& name);

 protected:
  void awake() override;
  void start() override;
  void on_enable() override;

 private:
  engine::Task FillWhenReady();
  engine::Task RefreshWhenReady();
  void HideSubCatRings();
  void HideParentRings();

  Utils::Subscription _languageSub;
  bool _filled = false;
};

}  // namespace Varnelo::GlobalLeaderboard
