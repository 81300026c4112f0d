#pragma once
// Builders for the shared overlays and the styled pieces later screens reuse, all drawn in the
// current UiStyle. Each overlay is its own root, drawn above the scene.
#include <string>

#include "engine/math.hpp"
#include "ui/text_binder.hpp"

namespace engine {
class Engine;
class Node;
class Button;
class Image;
class Text;
}  // namespace engine

namespace Varnelo::Utils {

class MessageDialogBox;
class MessageDialogHandler;
class Toast;
class LoadingIndicatorLogo;
class LoadingIndicator;

namespace OverlayOrder {
inline constexpr int Dialog = 900;
inline constexpr int Toast = 950;
inline constexpr int Loading = 1000;
}  // namespace OverlayOrder

// A plain image of one colour filling n, taking taps only when asked.
engine::Image* AddFill(engine::Node* n, engine::Color color, float radius = 0, bool raycast = false);
// A rounded panel of the style's panel colour.
engine::Node* BuildPanel(engine::Node* parent, const std::string& name, engine::Vec2 size);
engine::Text* BuildLabel(engine::Node* parent, const std::string& name, const std::string& text, float size,
                         engine::Color color);
// A rounded button with a centred label; primary buttons use the accent colour.
engine::Button* BuildButton(engine::Node* parent, const std::string& name, const std::string& label,
                            bool primary, engine::Vec2 size);

// The button's state colours from one base colour, as the style tints them (pressed darker,
// disabled faded), applied at once.
void SetButtonColors(engine::Button* button, engine::Color base);

// The dialog's nodes under content, hidden until first shown; with a binder its buttons follow
// the translation tables ("ok", "yes", "no").
MessageDialogBox* BuildMessageDialog(engine::Node* content, const TextBinder& bind = {});
// A full-screen root that shows the hub's dialogs.
MessageDialogHandler* AddMessageDialogHandler(engine::Engine& engine, const TextBinder& bind = {});
Toast* AddToast(engine::Engine& engine);
// Survives scene loads, like the indicator it builds.
LoadingIndicatorLogo* AddLoadingIndicatorLogo(engine::Engine& engine);
LoadingIndicator* AddLoadingIndicator(engine::Engine& engine);

}  // namespace Varnelo::Utils
