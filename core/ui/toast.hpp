#pragma once
// The toast: a short text that rises from low on the screen, stays a second and fades, on one
// 3 s timeline. One per scene; Toast::Show reaches the current scene's.
#include <string>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/tween/handle.hpp"

namespace engine {
class Text;
}

namespace Varnelo::Utils {

class Toast : public engine::Component {
 public:
  static constexpr float kLength = 3.0f;

  engine::Text* text = nullptr;
  engine::Node* _panel = nullptr;      // its opacity group
  engine::Node* _panelRect = nullptr;  // what moves and scales
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("text", &Toast::text),
                      engine::layout::field("_panel", &Toast::_panel),
                      engine::layout::field("_panelRect", &Toast::_panelRect)};
  }

  // Shows the message on the current scene's toast; false when the scene has none.
  static bool Show(const std::string& message);
  static Toast* Current() { return _instance; }
  // A toast asked for while another shows replaces it and starts its timeline again.
  void ShowMessage(const std::string& message);
  bool IsShowing() const { return _timeline.is_active(); }

 protected:
  void start() override;
  void on_destroy() override;

 private:
  float ScreenHeight() const;

  static inline Toast* _instance = nullptr;
  engine::SequenceHandle _timeline;
};

}  // namespace Varnelo::Utils
