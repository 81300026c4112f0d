#pragma once
// One of the profile panel's access switches: a row whose tap flips a stored setting and
// switches the style for every screen at once.
#include "core/event.hpp"
#include "engine/component.hpp"
#include "engine/layout/field.hpp"

namespace engine {
class Button;
class Image;
class Node;
}  // namespace engine

namespace Varnelo::ProfileSetting {

enum class AccessKind { ColourSafe, LargeText, ReducedMotion };

class AccessSwitch : public engine::Component {
 public:
  AccessKind kind = AccessKind::ColourSafe;
  engine::Button* _button = nullptr;
  engine::Image* _track = nullptr;
  engine::Node* _knob = nullptr;

  static constexpr auto layout_fields() {
    using engine::layout::field;
    return std::tuple{field("kind", &AccessSwitch::kind), field("_button", &AccessSwitch::_button),
                      field("_track", &AccessSwitch::_track), field("_knob", &AccessSwitch::_knob)};
  }

  bool IsOn() const;
  void Toggle();

  // The stored switches applied to the style. Screens are built at the plain type scale
  // (`plainText`) and grown afterwards, as a switch on a built screen grows it, so a screen looks
  // the same whether larger text was on at its start or switched on later.
  static void ApplyStored(bool plainText = false);

 protected:
  void start() override;
  void on_enable() override;
  void on_disable() override;

 private:
  void UpdateLook();
  Utils::Subscription _styleChanged;
};

}  // namespace Varnelo::ProfileSetting
