#pragma once
// The profile-photo picker: a preview, an upload-options sheet that slides up from the bottom,
// and a gallery of the game's avatars to choose one for the preview. Only the gallery path does
// something: taking a photo, picking one from the device and approving are buttons without
// behaviour, and the chosen picture is previewed, never sent.
#include <string>
#include <vector>

#include "engine/component.hpp"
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

  void SetSelectedItem(BattleRoyalGalleryItem* item);
  void DeselectCurrentItem();

 protected:
  void start() override;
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

  void OpenUploadOptions(bool open);
  void OpenBattelRoyaleGallery(bool open);
  void SetBattleRoyalePhoto(engine::TexturePtr picture);
  void PickPhotoCallback();
  void PickPhotoFromCamera() {}
  void PickImageFromGallery() {}
  void ApprovePickedPhoto() {}

 protected:
  void start() override;
  void on_destroy() override;

 private:
  engine::SequenceHandle _sheet, _gallery, _preview;
};

}  // namespace Varnelo::Profile
