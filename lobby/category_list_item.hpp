#pragma once
// One topic card of the category selection screen: picture, optional icon, name and the
// selection marker. Tapping it makes it the store's choice and shows the confirm button while
// joining is still safe.
#include <functional>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/task.hpp"
#include "engine/ui/texture.hpp"
#include "lobby/category_so.hpp"

namespace engine {
class Button;
class Image;
class Node;
class Text;
}  // namespace engine

namespace Varnelo::BattleRoyal {

class CatergoryListItem : public engine::Component {
 public:
  engine::Text* txt_Name = nullptr;
  engine::Image* _image = nullptr;
  engine::Image* icon = nullptr;
  engine::Node* _selectedImage = nullptr;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("txt_Name", &CatergoryListItem::txt_Name),
                      engine::layout::field("_image", &CatergoryListItem::_image),
                      engine::layout::field("icon", &CatergoryListItem::icon),
                      engine::layout::field("_selectedImage", &CatergoryListItem::_selectedImage)};
  }
  CategorySO* _categorySO = &CategorySO::Shared();

  void Init(const CategoryAndParentTagItem& item, engine::Node* btn_Confirm_obj, engine::Button* btn_Confirm,
            std::function<void()> actionOnJoin);
  void OnClickMe();
  void ResetUI();
  void UpdateUI();

  const CategoryAndParentTagItem& Record() const { return _parentTagItem; }
  bool IsSelected() const { return _isSelected; }
  bool HasPicture() const { return _cachedTexture != nullptr; }
  bool HasIcon() const { return _cachedIcon != nullptr; }

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  engine::Task PollPicture();
  engine::Task PollIcon();

  CategoryAndParentTagItem _parentTagItem;
  bool _isSelected = false;
  engine::Node* _btn_Confirm_obj = nullptr;
  engine::Button* _btn_Confirm = nullptr;
  std::function<void()> _actionOnJoin;
  engine::TexturePtr _cachedTexture;
  engine::TexturePtr _cachedIcon;
};

}  // namespace Varnelo::BattleRoyal
