#pragma once
// The user-name panel: the player picks a name when the host gave none, and the member
// service takes it (or says it is taken).
#include "engine/component.hpp"

namespace engine {
class Node;
class TextInput;
}  // namespace engine

namespace Varnelo::Utils {

class DevTools : public engine::Component {
 public:
  static constexpr const char* kUpdatingMessage = "Updating your username!";
  static constexpr const char* kTakenMessage = "This User Already Exists!";
  static constexpr float kTakenMessageSeconds = 2.0f;

  engine::TextInput* _if_PlayerId = nullptr;  // shown, never read
  engine::TextInput* _if_UserName = nullptr;
  engine::Node* _splashBanner = nullptr;

  // Bound to the panel's confirm button.
  void OnClickConfirm();
};

}  // namespace Varnelo::Utils
