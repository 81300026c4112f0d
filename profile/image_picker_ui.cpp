/*
 * Runs the avatar gallery and the photo preview it feeds. Items load their own pictures, the
 * selector holds the one chosen item with its texture, and the select button passes that texture
 * to SetBattleRoyalePhoto, which closes the gallery and lets PickPhotoCallback show it in the
 * preview. GalleryGrid works apart from this, placing its children again when its size or their
 * number changes. The sheet, the gallery and the preview each have their own tween sequence, and a
 * new one replaces the old only after killing it.
 */
#include "profile/image_picker_ui.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "network/api/api_handler.hpp"
#include "session/universal_constants.hpp"
#include "core/logger/my_logger.hpp"
#include "ui/picture_placeholder.hpp"

namespace Varnelo::Profile {

namespace tw = engine::tween;
using Network::MyLogger;

// ---- BattleRoyalGalleryItem

void BattleRoyalGalleryItem::LoadAvatarTexture(int itemId, const std::string& address) {
  // The id and address are kept whether or not a picture ever arrives.
  id = itemId;
  url = address;
  auto* api = Network::APIHandler::Instance();
  if (!api || address.empty()) {
    if (imageRaw) Utils::ShowPicturePlaceholder(*imageRaw);
    return;
  }
  (void)api->GetAvatarFromUrl(this, address, [this, address](engine::TexturePtr picture) {
    // The answer can come later, so the image is tested again here.
    if (!imageRaw) return;
    if (!picture) {
      MyLogger::Log("Unable to load the gallery's avatar " + address);
      Utils::ShowPicturePlaceholder(*imageRaw);
      return;
    }
    Utils::HidePicturePlaceholder(*imageRaw);
    imageRaw->texture = std::move(picture);
    // White leaves the picture's own colours untinted.
    imageRaw->color = engine::Color::white();
  });
}

void BattleRoyalGalleryItem::SetSelected(bool on) {
  if (selectCircle) selectCircle->set_active(on);
}

engine::TexturePtr BattleRoyalGalleryItem::Texture() const { return imageRaw ? imageRaw->texture : nullptr; }

// ---- BattleRoyaleGallerySelector

void BattleRoyaleGallerySelector::start() {
  // Nothing can be confirmed before a choice, but an item selected before start keeps the button
  // enabled.
  if (_selectButton && !_selectedItem) _selectButton->set_interactable(false);
}

// The old item is always released first, so at most one shows its circle. Passing null only
// deselects.
void BattleRoyaleGallerySelector::SetSelectedItem(BattleRoyalGalleryItem* item) {
  DeselectCurrentItem();
  if (!item) return;
  _selectedItem = item;
  item->SetSelected(true);
  _texture = item->Texture();
  // Has to come after the deselection above, which disabled the button.
  if (_selectButton) _selectButton->set_interactable(true);
}

// _texture is left as it was; only the item and the button are reset.
void BattleRoyaleGallerySelector::DeselectCurrentItem() {
  if (_selectedItem) _selectedItem->SetSelected(false);
  _selectedItem = nullptr;
  if (_selectButton) _selectButton->set_interactable(false);
}

// ---- GalleryGrid

GalleryGrid::Fit GalleryGrid::FitFor(engine::Vec2 size, std::size_t count, float item_height) const {
  // Worked example for the steps below: 8 items in 4 columns, cells of 100 by 120, items 100 high,
  // a grid of 480 by 400, max_scale 1.5 and max_spread 1.25.
  Fit fit;
  const std::size_t perRow = columns > 0 ? static_cast<std::size_t>(columns) : 1;
  // Rounds up, so a part-filled row counts as a row: 10 items in 4 columns make 3 rows.
  const auto rows = static_cast<float>((count + perRow - 1) / perRow);
  // Keeps the divisions below away from zero. An empty or unsized grid gets scale 1, the plain row
  // pitch and no top offset.
  if (cell.x <= 0 || cell.y <= 0 || rows == 0 || size.x <= 0 || size.y <= 0) {
    fit.pitch_y = cell.y;
    return fit;
  }
  // A block of rows is its cells less the gap under the last row.
  const float gap = std::max(0.f, cell.y - item_height);
  const float wide = size.x / (static_cast<float>(perRow) * cell.x);
  const float tall = size.y / (rows * cell.y - gap);
  // The tighter direction wins: wide is 480 / 400 = 1.2, tall is 400 / 220 = 1.82, so the scale is
  // 1.2. A max_scale under 1 counts as 1, so shrinking comes only from the grid's size.
  fit.scale = std::min({wide, tall, std::max(1.f, max_scale)});
  const float block = (rows * cell.y - gap) * fit.scale;
  // The rows spread into what is left, then the block is centred.
  const float spread = rows > 1 ? std::clamp(1 + (size.y - block) / ((rows - 1) * cell.y * fit.scale), 1.f,
                                             std::max(1.f, max_spread))
                                : 1.f;
  // The scaled block is 264 high. Filling the other 136 would need a spread of 1.94, which is cut
  // to 1.25, so the pitch is 120 * 1.2 * 1.25 = 180.
  fit.pitch_y = cell.y * fit.scale * spread;
  const float used = fit.pitch_y * (rows - 1) + (cell.y - gap) * fit.scale;
  // Here the rows use 180 + 120 = 300 of 400, which leaves 50 above and 50 below.
  fit.top = std::max(0.f, (size.y - used) * 0.5f);
  return fit;
}

void GalleryGrid::Place(engine::Node* item, std::size_t index) const {
  const std::size_t perRow = columns > 0 ? static_cast<std::size_t>(columns) : 1;
  const auto column = static_cast<float>(index % perRow), row = static_cast<float>(index / perRow);
  // Columns count from the middle one: with 4 columns middle is 1.5, so the items sit at -1.5,
  // -0.5, 0.5 and 1.5 cells.
  const float middle = static_cast<float>(perRow - 1) / 2;
  // The fit uses this item's own height, so rows line up only when the items are equally high.
  const Fit fit = FitFor(node().size(), node().child_count(), item->size().y);
  item->set_scale(fit.scale);
  item->set_anchored_position({(column - middle) * cell.x * fit.scale, -fit.top - row * fit.pitch_y});
}

void GalleryGrid::Layout() {
  const std::size_t count = node().child_count();
  for (std::size_t i = 0; i < count; ++i) Place(node().child(i), i);
  // late_update compares against these two values. A change to columns, cell or the limits is not
  // noticed there and needs its own call to Layout.
  _laidOutSize = node().size();
  _laidOutCount = count;
}

// The canvas follows the window, so the grid looks at its size each frame.
void GalleryGrid::late_update() {
  if (node().size() != _laidOutSize || node().child_count() != _laidOutCount) Layout();
}

// ---- ImagePickerUI

void ImagePickerUI::start() {
  if (_openBattelRoyaleGalleryButton)
    _openBattelRoyaleGalleryButton->on_click.add_listener([this] { OpenBattelRoyaleGallery(true); });
  if (_backButton) _backButton->on_click.add_listener([this] { OpenBattelRoyaleGallery(false); });
  for (engine::Button* upload : {_uploadPhotoButton, _image1UploadPhotoButton, _image2UploadPhotoButton})
    if (upload) upload->on_click.add_listener([this] { OpenUploadOptions(true); });
  if (_closeUploadBack) _closeUploadBack->on_click.add_listener([this] { OpenUploadOptions(false); });
  if (_viewPhotoGalleryButton) _viewPhotoGalleryButton->on_click.add_listener([this] { PickImageFromGallery(); });
  if (_takePhotoButton) _takePhotoButton->on_click.add_listener([this] { PickPhotoFromCamera(); });
  if (_approvePhotoButton) _approvePhotoButton->on_click.add_listener([this] { ApprovePickedPhoto(); });
  // The texture is read at the click, not when the listener is added, so it is the latest
  // selection's.
  if (_battelRoyaleGallerySelectButton && _selector)
    _battelRoyaleGallerySelectButton->on_click.add_listener([this] { SetBattleRoyalePhoto(_selector->_texture); });
}

void ImagePickerUI::update() {
  // Once a picture is chosen, the player's own avatar must no longer replace it.
  if (_picked || !_imageHolder) return;
  // The avatar arrives from the server some time after the picker opens.
  const auto& avatar = Utils::UniversalConstants::userAvatarTexture;
  // The placeholder is made only when there is none, as this runs every frame.
  if (!avatar && !Utils::PlaceholderOf(*_imageHolder)) {
    Utils::ShowAvatarPlaceholder(*_imageHolder, Utils::UniversalConstants::PlayerName());
  } else if (avatar && _imageHolder->texture != avatar) {
    Utils::HidePicturePlaceholder(*_imageHolder);
    _imageHolder->texture = avatar;
    _imageHolder->color = engine::Color::white();
  }
}

void ImagePickerUI::on_destroy() {
  _sheet.kill();
  _gallery.kill();
  _preview.kill();
}

void ImagePickerUI::OpenUploadOptions(bool open) {
  if (!_uploadOptions || !_uploadOptionsPanel) return;
  // A closing sequence left running would reach its callback and switch off the sheet just opened.
  _sheet.kill();
  _sheet = tw::sequence();
  _sheet.set_link(&node());
  engine::Node* shade = _closeUploadBack ? &_closeUploadBack->node() : nullptr;
  if (open) {
    _uploadOptions->set_active(true);
    _sheet.join(tw::anchor_pos_y(_uploadOptionsPanel, 0, _animDuration).set_ease(_animEaseOut));
    if (shade) _sheet.join(tw::fade(shade, kShadeOpacity, _animDuration).set_ease(_animEaseOut));
    return;
  }
  _sheet.join(tw::anchor_pos_y(_uploadOptionsPanel, kSheetHiddenY, _animDuration).set_ease(_animEaseIn));
  if (shade) _sheet.join(tw::fade(shade, 0, _animDuration).set_ease(_animEaseIn));
  engine::Node* sheet = _uploadOptions;
  // Switched off only after the slide, or the sheet would vanish at once.
  _sheet.append_callback([sheet] { sheet->set_active(false); });
}

void ImagePickerUI::OpenBattelRoyaleGallery(bool open) {
  if (!_battelRoyaleGallerypanel || !_setProfilePhotoPanel) return;
  _gallery.kill();
  _gallery = tw::sequence();
  _gallery.set_link(&node());
  engine::Node* gallery = _battelRoyaleGallerypanel;
  engine::Node* photo = _setProfilePhotoPanel;
  if (open) {
    gallery->set_active(true);
    // Starts invisible, because the gallery is already active while the photo panel is still
    // fading out.
    gallery->set_group_opacity(0);
    if (_backButton) _backButton->node().set_active(true);
    _gallery.append(tw::fade(photo, 0, _animDurationFast).set_ease(_animEaseOut));
    _gallery.append_callback([photo] { photo->set_active(false); });
    _gallery.append(tw::fade(gallery, 1, _animDurationFast).set_ease(_animEaseIn));
    return;
  }
  // Hidden at once, so it cannot be tapped again during the fade.
  if (_backButton) _backButton->node().set_active(false);
  _gallery.append(tw::fade(gallery, 0, _animDurationFast).set_ease(_animEaseOut));
  _gallery.append_callback([gallery, photo] {
    gallery->set_active(false);
    photo->set_active(true);
    photo->set_group_opacity(0);
  });
  _gallery.append(tw::fade(photo, 1, _animDurationFast).set_ease(_animEaseIn));
}

void ImagePickerUI::SetBattleRoyalePhoto(engine::TexturePtr picture) {
  texture = std::move(picture);
  OpenBattelRoyaleGallery(false);
  PickPhotoCallback();
}

void ImagePickerUI::PickPhotoCallback() {
  // The picture is already held in texture, so clearing the selection does not lose it.
  if (_selector) _selector->DeselectCurrentItem();
  OpenUploadOptions(false);
  if (_imageHolder) {
    engine::Node* preview = &_imageHolder->node();
    engine::Image* holder = _imageHolder;
    // The callback keeps its own handle, so it shows the picture this call was made for.
    engine::TexturePtr picture = texture;
    _preview.kill();
    _preview = tw::sequence();
    _preview.set_link(preview);
    if (_picked) {
      // A second choice: the old picture fades out, the new one in.
      _preview.append(tw::fade(preview, 0, _animDuration).set_ease(_animEaseIn));
      _preview.append_callback([holder, picture] {
        holder->texture = picture;
        holder->color = engine::Color::white();
      });
      _preview.append(tw::fade(preview, 1, _animDuration).set_ease(_animEaseOut));
    } else {
      // For the first choice the avatar or the initials are swapped out at once and only the new
      // picture fades in.
      if (_imageMask) _imageMask->set_active(true);
      Utils::HidePicturePlaceholder(*holder);
      holder->texture = picture;
      holder->color = engine::Color::white();
      preview->set_group_opacity(0);
      _preview.append(tw::fade(preview, 1, _animDuration).set_ease(_animEaseOut));
    }
  }
  // Set after the branch above, which needs the old value to tell a first choice from a later one.
  _picked = true;
  if (_approvePhotoButton) _approvePhotoButton->node().set_active(true);
  if (_image1UploadPhotoButton) _image1UploadPhotoButton->node().set_active(false);
  if (_image2UploadPhotoButton) _image2UploadPhotoButton->node().set_active(true);
  if (_uploadPhotoLabel) _uploadPhotoLabel->text = "Change";
  MyLogger::Log("Avatar chosen from the gallery for the preview");
}

}  // namespace Varnelo::Profile
