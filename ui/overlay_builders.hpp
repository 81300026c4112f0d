#pragma once
// The shared overlays, each a root of its own above the scene, built from their layout files
// (their draw order is in the files), and the buttons' state colours of the current UiStyle.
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
// The overlay files' sort orders (dialog_canvas, toast_canvas, loading_indicator), for what goes between them.
inline constexpr int Dialog = 900;
inline constexpr int Toast = 950;
inline constexpr int Loading = 1000;
}  // namespace OverlayOrder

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
