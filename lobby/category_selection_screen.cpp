/*
 * Builds the rows of topic cards from the store's category tree, carries out the confirm button's
 * action and moves the list between its low and its full layout. Init rebuilds the cards and fixes
 * what confirming will do. Each enabling puts the screen back into the low layout one frame later
 * and subscribes to swipes; from then on switchBody picks the direction and AnimateTo moves the
 * list. The two animating flags and categoryUiPos decide together which swipe is accepted, and
 * they settle only when the animation's closing callback runs.
 */
#include "lobby/category_selection_screen.hpp"

#include "engine/node.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "lobby/category_list_item.hpp"
#include "lobby/lobby_handler.hpp"
#include "network/api/api_handler.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/universal_constants.hpp"
#include "ui/safe_area.hpp"
#include "core/ui/screen_transitions.hpp"

namespace Varnelo::BattleRoyal {

using Utils::GameStatusSO;
using Utils::UniversalConstants;

void CategoryListScroll::on_begin_drag(const engine::PointerEvent& e) {
  // Read before the base handler runs, so the test uses the value the drag came in with, whatever
  // that handler does to it.
  const bool scrolling = vertical;
  ScrollRectEx::on_begin_drag(e);
  if (auto* gestures = Utils::TouchGesture::Instance(); gestures && scrolling) gestures->on_begin_drag(e);
}

void CategoryListScroll::on_end_drag(const engine::PointerEvent& e) {
  const bool scrolling = vertical;
  ScrollRectEx::on_end_drag(e);
  if (auto* gestures = Utils::TouchGesture::Instance(); gestures && scrolling) gestures->on_end_drag(e);
}

void SubCategoryListCompHolder::init(const std::string& name) {
  if (_subCategoryLabel) _subCategoryLabel->text = name;
}

void CategorySelectionScreen::Init(std::function<void()> actionOnJoin, LobbyHandler* lobbyHandler) {
  if (_categoryListParent) {
    for (std::size_t i = 0; i < _categoryListParent->child_count(); ++i) _categoryListParent->child(i)->destroy();
    // Detaches what destroy has left in the list, so that the new rows go into an empty parent.
    // Going from the last child down keeps the index valid as the count shrinks.
    while (_categoryListParent->child_count() > 0)
      _categoryListParent->child(_categoryListParent->child_count() - 1)->set_parent(nullptr);
  }
  if (_btn_Confirm_obj) _btn_Confirm_obj->set_active(false);
  _cards.clear();
  for (const auto& category : _categorySO->Categorys) {
    for (const auto& sub : category.subCats) {
      SubCategoryListCompHolder* row = _subCategoryListPrefab ? _subCategoryListPrefab(_categoryListParent) : nullptr;
      if (row) row->init(sub.subCategory);
      for (const auto& tag : sub.parentTagItems) {
        if (_categoryLabel) _categoryLabel->text = _categorySO->Categorys.front().name;
        CategoryAndParentTagItem record;
        record.id = category.id;
        record.name = category.name;
        record.subCatId = sub.subCategoryId;
        record.subCatName = sub.subCategory;
        record.parentTagItemId = tag.id;
        record.parentTagItemName = tag.name;
        record.parentTagItemImage = tag.image;
        record.ClubImage = _categorySO->ClubImageFor(tag.id);
        if (!row || !_categoryListItemPrefab) continue;
        if (CatergoryListItem* card = _categoryListItemPrefab(row->content)) {
          card->_categorySO = _categorySO;
          card->Init(record, _btn_Confirm_obj, _btn_Confirm, actionOnJoin);
          _cards.push_back(card->weak());
        }
      }
    }
  }
  // Chosen once per Init, not at the click: a game state that changes later needs a new Init to
  // change the button's action. The move of actionOnJoin has to stay below the loop, because each
  // card is given a copy of it there.
  if (GameStatusSO::Shared().CurrentGameState == Utils::GameState::INLOBBY)
    _actionOnJoin = [this] { OnChangeCategory(); };
  else
    _actionOnJoin = std::move(actionOnJoin);
  _lobbyHandler = lobbyHandler;
}

std::vector<CatergoryListItem*> CategorySelectionScreen::Cards() const {
  std::vector<CatergoryListItem*> out;
  // The weak pointers let a destroyed card drop out of the result. The cast holds because Init
  // puts nothing but cards into _cards.
  for (const auto& w : _cards)
    if (auto c = w.lock()) out.push_back(static_cast<CatergoryListItem*>(c.get()));
  return out;
}

void CategorySelectionScreen::OnClickJoinLobby() {
  if (_actionOnJoin) _actionOnJoin();
  if (auto* hub = Utils::GameEvents::Current(); hub && _joinLobbyAudio) hub->PlaySfxClip(_joinLobbyAudio);
}

void CategorySelectionScreen::OnChangeCategory() {
  auto* api = Network::APIHandler::Instance();
  const auto& chosen = _categorySO->CurrentSelectedRecord();
  // The record is empty until a card has been tapped; then nothing is sent and the screen stays as
  // it is.
  if (!api || !chosen) return;
  // The chosen topic goes to the server: a fixed id would leave the player's questions on the
  // old topic (or be refused as an unknown category).
  api->ChangeCategory(this, chosen->parentTagItemId, GameStatusSO::Shared().LobbyId.Get(), UniversalConstants::PlayerId(),
                      [this](bool ok) {
                        // A refusal leaves both the store's current topic and the visible screen
                        // untouched.
                        if (!ok) return;
                        if (const auto& picked = _categorySO->CurrentSelectedRecord())
                          _categorySO->currentCategoryAndParentTagItem = *picked;
                        if (_lobbyHandler) _lobbyHandler->ShowLobbyWaitScreen();
                      });
}

void CategorySelectionScreen::on_enable() {
  if (_btn_Confirm_obj) {
    const float height = Utils::SafeAreaHelper::IsBottomSafeAreaFound ? 168.f : 288.f;
    _btn_Confirm_obj->set_size({_btn_Confirm_obj->size().x, height});
  }
  start_task("PrepareLayout", PrepareLayout());
}

// Without the subscription a hidden screen no longer answers swipes; PrepareLayout makes a new one
// at the next enabling.
void CategorySelectionScreen::on_disable() { _onGesture.Reset(); }

engine::Task CategorySelectionScreen::PrepareLayout() {
  co_await engine::next_frame();
  if (auto* gestures = Utils::TouchGesture::Instance())
    _onGesture = gestures->OnTouchGestureDetect.Add([this](Gesture g) { switchBody(g); });
  if (_bodyAlt) _bodyAlt->node().set_active(false);
  // The low layout starts at the top of the list with scrolling off; AnimateTo turns scrolling on
  // once the list has reached the full layout.
  if (_scrollBody) {
    _scrollBody->set_vertical_normalized_position(1);
    _scrollBody->vertical = false;
  }
  ApplyLayout(kBottom);
  if (_body) _body->ShowScreen({}, 0, engine::Ease::Linear);
  categoryUiPos = CategoryUiPos::BOTTOM;
}

// Sets a layout at once, where AnimateTo glides to it. In kBottom the offset is half the size
// change, -310 against -620, so with a centred pivot and y pointing up the bottom edge stays put
// and only the top edge comes down by 620.
void CategorySelectionScreen::ApplyLayout(const Layout& layout) {
  if (!_scrollArea) return;
  _scrollArea->set_anchored_position({_scrollArea->anchored_position().x, layout.anchoredY});
  _scrollArea->set_size_delta(layout.sizeDelta);
}

void CategorySelectionScreen::AnimateTo(const Layout& layout, CategoryUiPos pos, bool scrolling) {
  _move.kill();
  _move = engine::tween::sequence();
  if (_scrollArea) {
    // The join runs both tweens over the same half second, so position and size arrive together.
    // Without a list area the sequence holds just the callback, which still has to run to clear
    // the flags.
    _move.append(engine::tween::anchor_pos_y(_scrollArea, layout.anchoredY, 0.5f))
        .join(engine::tween::size_delta(_scrollArea, layout.sizeDelta, 0.5f));
  }
  // Until this runs, categoryUiPos names the layout being left. The callback uses this screen,
  // which is why on_destroy kills the sequence.
  _move.append_callback([this, pos, scrolling] {
    animatingSwipeDown = animatingSwipeUp = false;
    categoryUiPos = pos;
    if (_scrollBody) _scrollBody->vertical = scrolling;
  });
}

void CategorySelectionScreen::switchBody(Gesture gesture) {
  const float position = _scrollBody ? _scrollBody->vertical_normalized_position() : 1.f;
  // Swipes made during a move are dropped, not queued. Otherwise AnimateTo would kill the running
  // sequence before its callback had recorded the position.
  if (animatingSwipeDown || animatingSwipeUp) return;
  if (gesture == Gesture::SWIPE_DOWN) {
    // The position is 1 at the top of the list. At 0.7, say, a swipe down is ordinary scrolling
    // and must not bring the header back.
    if (position < 1 || categoryUiPos != CategoryUiPos::TOP) return;
    animatingSwipeDown = true;
    if (_bodyAlt) _bodyAlt->HideScreen(0.25f, engine::Ease::Linear);
    if (_body) _body->ShowScreen({}, 0, engine::Ease::Linear);
    AnimateTo(kBottom, CategoryUiPos::BOTTOM, false);
  } else if (gesture == Gesture::SWIPE_UP) {
    if (categoryUiPos != CategoryUiPos::BOTTOM) return;
    animatingSwipeUp = true;
    if (_body) _body->HideScreen(0.25f, engine::Ease::Linear);
    if (_bodyAlt) _bodyAlt->ShowScreen({}, 0, engine::Ease::Linear);
    AnimateTo(kTop, CategoryUiPos::TOP, true);
  }
}

}  // namespace Varnelo::BattleRoyal
