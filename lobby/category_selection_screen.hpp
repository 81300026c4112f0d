#pragma once
// Category selection: for every sub-category a row of topic cards; tapping a card selects it,
// the confirm button joins the current lobby with that topic, or moves a player already in a
// lobby to it. Two layouts (list low under a large header, or the list filling the screen)
// switched by swipes.
#include <functional>

#include "engine/audio/clip_slot.hpp"
#include "engine/component.hpp"
#include "engine/input.hpp"
#include "engine/layout/field.hpp"
#include "engine/tween/handle.hpp"
#include "lobby/category_so.hpp"
#include "core/event.hpp"
#include "ui/touch_gesture.hpp"

namespace engine {
class Button;
class Node;
class ScrollView;
class Text;
}  // namespace engine

namespace Varnelo::Utils {
class ScreenTransistions;
}

namespace Varnelo::BattleRoyal {

class CatergoryListItem;
class LobbyHandler;

enum class CategoryUiPos { TOP = 0, BOTTOM = 1 };

// The list's scroll view: while it scrolls vertically it keeps the drags, so it tells the swipe
// detector of them too (a swipe down at the top brings the large header back).
class CategoryListScroll : public Utils::ScrollRectEx {
 public:
  void on_begin_drag(const engine::PointerEvent& e) override;
  void on_end_drag(const engine::PointerEvent& e) override;
};
class SubCategoryListCompHolder : public engine::Component {
 public:
  engine::Text* _subCategoryLabel = nullptr;
  engine::Node* content = nullptr;  // the horizontal scroll view's content: the row's cards
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("_subCategoryLabel", &SubCategoryListCompHolder::_subCategoryLabel),
                      engine::layout::field("content", &SubCategoryListCompHolder::content)};
  }

  void init(const std::string& name);
};

class CategorySelectionScreen : public engine::Component {
 public:
  using Gesture = Utils::TouchGesture::TouchGestureEnum;
  struct Layout {
    float anchoredY;
    engine::Vec2 sizeDelta;
  };
  static constexpr Layout kBottom{-310, {0, -620}};
  static constexpr Layout kTop{0, {0, 0}};

  engine::Node* _categoryListParent = nullptr;
  std::function<SubCategoryListCompHolder*(engine::Node* parent)> _subCategoryListPrefab;
  std::function<CatergoryListItem*(engine::Node* rowContent)> _categoryListItemPrefab;
  engine::Text* _categoryLabel = nullptr;
  engine::Button* _btn_Confirm = nullptr;
  engine::Node* _btn_Confirm_obj = nullptr;
  engine::ClipSlot _joinLobbyAudio{this, "_joinLobbyAudio"};
  Utils::ScreenTransistions* _body = nullptr;
  Utils::ScreenTransistions* _bodyAlt = nullptr;
  engine::Node* _scrollArea = nullptr;         // the list area that moves between the layouts
  engine::ScrollView* _scrollBody = nullptr;   // its vertical scroll view
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("_categoryListParent", &CategorySelectionScreen::_categoryListParent),
                      engine::layout::field("_categoryLabel", &CategorySelectionScreen::_categoryLabel),
                      engine::layout::field("_btn_Confirm", &CategorySelectionScreen::_btn_Confirm),
                      engine::layout::field("_btn_Confirm_obj", &CategorySelectionScreen::_btn_Confirm_obj),
                      engine::layout::field("_body", &CategorySelectionScreen::_body),
                      engine::layout::field("_bodyAlt", &CategorySelectionScreen::_bodyAlt),
                      engine::layout::field("_scrollArea", &CategorySelectionScreen::_scrollArea),
                      engine::layout::field("_scrollBody", &CategorySelectionScreen::_scrollBody)};
  }
  CategorySO* _categorySO = &CategorySO::Shared();

  CategoryUiPos categoryUiPos = CategoryUiPos::BOTTOM;
  bool animatingSwipeDown = false;
  bool animatingSwipeUp = false;

  void Init(std::function<void()> actionOnJoin, LobbyHandler* lobbyHandler);
  void OnClickJoinLobby();
  void OnChangeCategory();
  void switchBody(Gesture gesture);

  // The cards built by the last Init, in list order.
  std::vector<CatergoryListItem*> Cards() const;

 protected:
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override { _move.kill(); }

 private:
  engine::Task PrepareLayout();
  void ApplyLayout(const Layout& layout);
  void AnimateTo(const Layout& layout, CategoryUiPos pos, bool scrolling);

  std::function<void()> _actionOnJoin;
  LobbyHandler* _lobbyHandler = nullptr;
  std::vector<std::weak_ptr<engine::Component>> _cards;
  engine::SequenceHandle _move;
  Utils::Subscription _onGesture;
};

}  // namespace Varnelo::BattleRoyal
