#pragma once
// Small pieces the screens share: a button that tints several images, links in texts, the
// version label and the loading spinner.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.hpp"
#include "engine/widgets/button.hpp"

namespace engine {
class Text;
}

namespace Varnelo::Utils {

class MultiImageButton : public engine::Button {
 public:
  // Every graphic under the target graphic's node, that one included; filled on first use.
  const std::vector<engine::Component*>& Graphics();

 protected:
  // The graphics are gathered once the button's children exist, so tinting waits for start.
  void start() override;
  std::vector<engine::Component*> tint_targets() override;
  void do_state_transition(engine::SelectionState state, bool instant) override;

 private:
  std::vector<engine::Component*> m_graphics;
  bool m_filled = false;
  bool m_started = false;
};

// Links are written in the text as <link="address">shown words</link>.
class ClickableLink : public engine::Component, public engine::IPointerClickHandler {
 public:
  engine::Text* text = nullptr;
  // Opens an address; the platform's browser unless replaced.
  std::function<bool(const std::string&)> OpenUrl;

  // The link id under a point in the text node's space, or "" when there is none.
  std::string FindLinkAt(engine::Vec2 local) const;
  // The text as shown, without the link tags.
  static std::string VisibleText(const std::string& marked);

  void on_pointer_click(const engine::PointerEvent& e) override;

 protected:
  void awake() override;
};

class ShowVersionNumber : public engine::Component {
 public:
  engine::Text* versionNumberText = nullptr;
  std::string versionNumber;
  std::string packageName;

 protected:
  void start() override;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

class Rotator : public engine::Component {
 public:
  // Shared so that a spinner in the next scene carries on from the same angle.
  static inline Vec3 CurrentRotation;
  Vec3 axis{0, 0, -1};
  float speed = 360;  // degrees per second

 protected:
  void start() override;
  void update() override;

 private:
  Vec3 angles_;
};

// The text with line breaks that share its words out evenly over as few lines as `max_width`
// allows, so that no paragraph ends on a lone word ("prize."). Breaks only at spaces; explicit
// line breaks stay; a text that fits on one line with room to spare, or has no spaces, comes
// back as it was.
std::string BalancedLines(std::string_view text, float font_size, bool bold, float max_width);

}  // namespace Varnelo::Utils
