/*
 * Runs one topic card: Init gives it its record, two polls bring in its picture and icon, and a
 * tap moves the selection to it. The selection is held in the shared CategorySO, through which the
 * tapped card finds the one to unmark. Both polls start on enabling and look up the record's
 * parent tag id afresh on each frame, so an id that Init sets later is still picked up while they
 * wait.
 */
#include "lobby/category_list_item.hpp"

#include "engine/node.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "lobby/lobby_countdown.hpp"
#include "network/api/api_handler.hpp"
#include "core/logger/my_logger.hpp"
#include "results/picture_shapes.hpp"
#include "session/game_events.hpp"
#include "ui/picture_placeholder.hpp"

namespace Varnelo::BattleRoyal {

using Network::APIHandler;

void CatergoryListItem::Init(const CategoryAndParentTagItem& item, engine::Node* btn_Confirm_obj,
                             engine::Button* btn_Confirm, std::function<void()> actionOnJoin) {
  _parentTagItem = item;
  _btn_Confirm_obj = btn_Confirm_obj;
  _btn_Confirm = btn_Confirm;
  _actionOnJoin = std::move(actionOnJoin);
  if (txt_Name) txt_Name->text = item.parentTagItemName;
  ResetUI();
}

void CatergoryListItem::OnClickMe() {
  // The earlier card has to be read before SetCurrentSelectedItem replaces it. A second tap on the
  // same card skips the unmarking and stores the same record again.
  CatergoryListItem* previous = _categorySO->CurrentSelectedItem();
  if (previous && previous != this) {
    previous->_isSelected = false;
    previous->ResetUI();
  }
  _isSelected = true;
  _categorySO->SetCurrentSelectedItem(this, _parentTagItem);
  if (_btn_Confirm_obj && LobbyCountdown::IsSafeToJoinLobby) _btn_Confirm_obj->set_active(true);
  Network::MyLogger::Log("category item click");
  _categorySO->currentCategoryAndParentTagItem = _parentTagItem;
  UpdateUI();
  if (auto* hub = Utils::GameEvents::Current()) hub->ButtonSound(2);
}

void CatergoryListItem::ResetUI() {
  if (_selectedImage) _selectedImage->set_active(false);
}

void CatergoryListItem::UpdateUI() {
  if (_selectedImage) _selectedImage->set_active(true);
}

void CatergoryListItem::on_enable() {
  start_task("CardPicture", PollPicture());
  start_task("CardIcon", PollIcon());
}

void CatergoryListItem::on_disable() {
  if (_image) {
    // A fade still running would raise the alpha again after it is set to 0. From 0, the poll of
    // the next enabling fades the picture in anew.
    engine::tween::kill(_image);
    _image->color.a = 0;
  }
}

engine::Task CatergoryListItem::PollPicture() {
  for (;;) {
    if (auto* api = APIHandler::Instance()) {
      const auto& images = api->CategoryImages();
      // An entry without a texture counts as not yet arrived: the wait goes on until there is one
      // or the download is reported as failed.
      if (auto it = images.find(_parentTagItem.parentTagItemId); it != images.end() && it->second) {
        _cachedTexture = RoundedCopy(it->second, 0.08f);
        if (_image) {
          Utils::HidePicturePlaceholder(*_image);
          _image->texture = _cachedTexture;
          _image->color = engine::Color::white();
          _image->color.a = 0;
          engine::tween::fade(_image, 1, 0.25f);
        }
        co_return;
      }
      if (api->CategoryImageFailed(_parentTagItem.parentTagItemId)) {
        if (_image) Utils::ShowPicturePlaceholder(*_image);
        co_return;
      }
    }
    co_await engine::next_frame();
  }
}

engine::Task CatergoryListItem::PollIcon() {
  for (;;) {
    if (auto* api = APIHandler::Instance()) {
      const auto& icons = api->SubCatIcons();
      // Here an entry without a texture does end the wait, and the icon's node stays hidden.
      if (auto it = icons.find(_parentTagItem.parentTagItemId); it != icons.end()) {
        _cachedIcon = RoundedCopy(it->second, 0.5f);
        if (icon) {
          icon->node().set_active(false);
          if (_cachedIcon) {
            icon->texture = _cachedIcon;
            icon->node().set_active(true);
          }
        }
        co_return;
      }
    }
    co_await engine::next_frame();
  }
}

}  // namespace Varnelo::BattleRoyal
