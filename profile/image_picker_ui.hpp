#pragma once
// The profile-photo picker: a preview, an upload-options sheet that slides up from the bottom,
// and a gallery of the game's avatars to choose one for the preview. Only the gallery path does
// something: taking a photo, picking one from the device and approving are buttons without
// behaviour, and the chosen picture is previewed, never sent.
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/math.hpp"
#include "engine/tween/ease.hpp"
#include "engine/tween/handle.hpp"
#include "engine/ui/texture.hpp"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace Varnelo::Profile {

class BattleRoyalGalleryItem : public engine::Component {
 public:
  int id = 0;
  std::string url;
  engine::Image* imageRaw = nullptr;
  engine::Node* selectCircle = nullptr;
  engine::Button* button = nullptr;

  static constexpr auto layout_fields() {
    using engine::layout::field;
    return std::tuple{field("imageRaw", &BattleRoyalGalleryItem::imageRaw),
                      field("selectCircle", &BattleRoyalGalleryItem::selectCircle),
                      field("button", &BattleRoyalGalleryItem::button)};
  }

  // Fetches the picture by address and shows it when it arrives.
  void LoadAvatarTexture(int itemId, const std::string& address);
  void SetSelected(bool on);
  engine::TexturePtr Texture() const;
};

class BattleRoyaleGallerySelector : public engine::Component {
 public:
  BattleRoyalGalleryItem* _selectedItem = nullptr;
  engine::TexturePtr _texture;
  engine::Button* _selectButton = nullptr;

  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("_selectButton", &BattleRoyaleGallerySelector::_selectButton)};
  }

  void SetSelectedItem(BattleRoyalGalleryItem* item);
  void DeselectCurrentItem();

 protected:
  void start() override;
};

// Lays the gallery's items out in rows of `columns`, one `cell` apart, from the top centre (the
// items are anchored there).
// Lays its children out in rows of `columns` cells, the rows as a block centred in the grid's
// own height: the tiles grow up to `max_scale` where the width and height allow (a taller phone),
// shrink where they would not fit, and the rows move apart (up to `max_spread` of a cell) before
// a band is left empty above and below.
class GalleryGrid : public engine::Component {
 public:
  int columns = 1;
  engine::Vec2 cell{0, 0};
  float max_scale = 1;
  float max_spread = 1;

  static constexpr auto layout_fields() {
    using engine::layout::field;
    return std::tuple{field("columns", &GalleryGrid::columns), field("cell", &GalleryGrid::cell),
                      field("max_scale", &GalleryGrid::max_scale), field("max_spread", &GalleryGrid::max_spread)};
  }

  struct Fit {
    float scale = 1;    // of the tiles and the cells
    float pitch_y = 0;  // from one row's top to the next
    float top = 0;      // from the grid's top to the first row's
  };
  // How `count` tiles of `item_height` fit in a grid of this size.
  Fit FitFor(engine::Vec2 size, std::size_t count, float item_height) const;

  // Puts the index-th item in its place for the grid's current size and children.
  void Place(engine::Node* item, std::size_t index) const;
  // Places every child again.
  void Layout();

 protected:
  void on_enable() override { Layout(); }
  void late_update() override;

 private:
  engine::Vec2 _laidOutSize{-1, -1};
  std::size_t _laidOutCount = 0;
};

class ImagePickerUI : public engine::Component {
 public:
  static constexpr float _animDurationFast = 0.1f;
  static constexpr float _animDuration = 0.5f;
  static constexpr engine::Ease _animEaseOut = engine::Ease::OutQuad;
  static constexpr engine::Ease _animEaseIn = engine::Ease::InQuad;
  static constexpr float kSheetHiddenY = -996;
  static constexpr float kShadeOpacity = 0.9f;

  engine::Node* _setProfilePhotoPanel = nullptr;
  engine::Node* _battelRoyaleGallerypanel = nullptr;
  engine::Node* _battelRoyaleGalleryContainer = nullptr;
  engine::Node* _uploadOptions = nullptr;       // the sheet's root (shade and sheet)
  engine::Node* _uploadOptionsPanel = nullptr;  // the sheet that slides
  engine::Node* _imageMask = nullptr;
  engine::Image* _imageHolder = nullptr;
  engine::Button* _image1UploadPhotoButton = nullptr;
  engine::Button* _image2UploadPhotoButton = nullptr;
  engine::Button* _backButton = nullptr;
  engine::Button* _uploadPhotoButton = nullptr;
  engine::Text* _uploadPhotoLabel = nullptr;
  engine::Button* _closeUploadBack = nullptr;
  engine::Button* _approvePhotoButton = nullptr;
  engine::Button* _takePhotoButton = nullptr;
  engine::Button* _viewPhotoGalleryButton = nullptr;
  engine::Button* _openBattelRoyaleGalleryButton = nullptr;
  engine::Button* _battelRoyaleGallerySelectButton = nullptr;
  BattleRoyaleGallerySelector* _selector = nullptr;
  engine::TexturePtr texture;

  static constexpr auto layout_fields() {
    using engine::layout::field;
    using P = ImagePickerUI;
    return std::tuple{field("_setProfilePhotoPanel", &P::_setProfilePhotoPanel),
                      field("_battelRoyaleGallerypanel", &P::_battelRoyaleGallerypanel),
                      field("_battelRoyaleGalleryContainer", &P::_battelRoyaleGalleryContainer),
                      field("_uploadOptions", &P::_uploadOptions),
                      field("_uploadOptionsPanel", &P::_uploadOptionsPanel),
                      field("_imageMask", &P::_imageMask),
                      field("_imageHolder", &P::_imageHolder),
                      field("_image1UploadPhotoButton", &P::_image1UploadPhotoButton),
                      field("_image2UploadPhotoButton", &P::_image2UploadPhotoButton),
                      field("_backButton", &P::_backButton),
                      field("_uploadPhotoButton", &P::_uploadPhotoButton),
                      field("_uploadPhotoLabel", &P::_uploadPhotoLabel),
                      field("_closeUploadBack", &P::_closeUploadBack),
                      field("_approvePhotoButton", &P::_approvePhotoButton),
                      field("_takePhotoButton", &P::_takePhotoButton),
                      field("_viewPhotoGalleryButton", &P::_viewPhotoGalleryButton),
                      field("_openBattelRoyaleGalleryButton", &P::_openBattelRoyaleGalleryButton),
                      field("_battelRoyaleGallerySelectButton", &P::_battelRoyaleGallerySelectButton),
                      field("_selector", &P::_selector)};
  }

  void OpenUploadOptions(bool open);
  void OpenBattelRoyaleGallery(bool open);
  void SetBattleRoyalePhoto(engine::TexturePtr picture);
  void PickPhotoCallback();
  void PickPhotoFromCamera() {}
  void PickImageFromGallery() {}
  void ApprovePickedPhoto() {}

 protected:
  void start() override;
  void update() override;
  void on_destroy() override;

 private:
  engine::SequenceHandle _sheet, _gallery, _preview;
  // Until one is chosen, the preview shows the player's own avatar, or the initials.
  bool _picked = false;
};

}  // namespace Varnelo::Profile
