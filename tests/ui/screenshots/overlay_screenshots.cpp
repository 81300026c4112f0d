/*
 * Puts one lobby-like screen, laid out from JSON text, under a chosen overlay and saves the result
 * as PNG files. build_overlay_scene is the shared path: it makes the event hub, the sample screen
 * and the overlay handlers, runs a frame, raises the overlay and lets its animation play.
 * write_overlay_screenshots repeats that on a fresh engine for each entry of kOverlayShots. The
 * order matters, because overlays are raised through static calls that need the hub and the
 * handlers to be there already.
 */
#include "screenshots/overlay_screenshots.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/layout/layout.hpp"
#include "engine/sdl/offscreen.hpp"
#include "support/shots.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
#include "session/game_events.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/layout_types.hpp"
#include "ui/message_dialog.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/toast.hpp"
#include "ui/ui_style.hpp"

namespace test_support {

using namespace Varnelo::Utils;
using engine::Node;

namespace {

// A lobby-like screen for the overlays to cover, of the kit's pieces.
constexpr const char* kSampleScreen = R"({
  "name": "Lobby", "stretch": true,
  "components": [ { "type": "SafeArea" }, { "type": "Image", "color": "@background" } ],
  "children": [
    { "name": "Title", "use": "Label", "anchor": "top", "pos": [0, -140], "size": [1000, "@title_size*2"],
      "with": { "text": "TRUE OR FALSE", "role": "title*1.2" } },
    { "name": "Subtitle", "use": "Label", "anchor": "top", "pos": [0, -270], "size": [1000, "@body_size*1.6"],
      "with": { "text": "Next lobby opens in 00:42", "color": "@muted_text", "role": "body" } },
    { "name": "Card", "use": "Panel", "place": [0, 260, 940, 560],
      "children": [
        { "name": "Category", "use": "Label", "place": [0, 170, 840, "@title_size*1.5"],
          "with": { "text": "Science & Nature", "role": "heading*1.2" } },
        { "name": "Players", "use": "Label", "place": [0, 60, 840, "@body_size*1.5"],
          "with": { "text": "128 players waiting", "color": "@muted_text", "role": "body" } },
        { "name": "Join", "use": "PillButton", "place": [0, -150, 600, "@button_height"], "with": { "text": "JOIN" } }
      ] },
    { "name": "Menu", "anchor": "bottom", "pos": [0, 390], "size": [800, "@button_height*3+@button_spacing*2"],
      "components": [ { "type": "VerticalLayoutGroup", "spacing": "@button_spacing", "child_alignment": "upper_center" } ],
      "children": [
        { "name": "LEADERBOARD", "use": "MenuButton", "with": { "text": "LEADERBOARD" } },
        { "name": "OFFICIAL RULES", "use": "MenuButton", "with": { "text": "OFFICIAL RULES" } },
        { "name": "SETTINGS", "use": "MenuButton", "with": { "text": "SETTINGS" } }
      ] }
  ],
  "templates": {
    "MenuButton": { "params": { "text": "" }, "use": "PillButton", "place": [0, 0, 800, "@button_height"],
                    "with": { "text": "$text", "color": "@secondary", "label_color": "@secondary_text" } }
  }
})";

// Layout errors are printed and not returned, so a mistake in the sample JSON shows up only on
// stderr and in the picture, while the scene goes on being built.
void sample_screen(engine::Engine& e) {
  RegisterLayoutTypes();
  engine::layout::SetText("overlay_sample", kSampleScreen);
  auto ui = engine::layout::Instantiate(e, "overlay_sample");
  engine::layout::SetText("overlay_sample", "");
  for (const std::string& error : ui.errors()) std::fprintf(stderr, "%s\n", error.c_str());
  // The three menu buttons share the place [0, 0], so they lie on top of each other until the
  // group spreads them. Rebuilding here does that at once, without waiting for a frame.
  if (auto* menu = ui.get<engine::VerticalLayoutGroup>("Menu")) menu->rebuild_now();
}

}  // namespace

void build_overlay_scene(engine::Headless& h, Overlay overlay) {
  engine::Engine& e = h.engine();
  // The hub comes first: the two dialog cases below go through GameEvents::Current().
  e.create_node("Hub")->add_component<GameEvents>();
  sample_screen(e);
  AddMessageDialogHandler(e);
  AddToast(e);
  AddLoadingIndicatorLogo(e);
  // One frame between adding the handlers and raising an overlay lets the new components start
  // before a message reaches them.
  h.step();
  switch (overlay) {
    case Overlay::None: break;
    case Overlay::ErrorDialog:
      GameEvents::Current()->ShowMessageDialog("Could not join the lobby. Please try again. (KRT-004)");
      break;
    case Overlay::YesNoDialog:
      GameEvents::Current()->ShowMessageDialogWithAction("Do you really want to leave this lobby?", "LEAVE LOBBY",
                                                         [] {}, [] {});
      break;
    case Overlay::Toast: Toast::Show("Link copied to the clipboard"); break;
    case Overlay::Loading: LoadingIndicatorLogo::Show("Joining the lobby...", LoadingReason::JoiningLobby); break;
  }
  // Dialogs settle after 0.5 s; the toast holds still between 1 s and 2 s.
  h.advance(1.2);
}

// Stops at the first failure. Files already saved stay on disk, and written, which is appended to
// and not cleared, still names them.
std::string write_overlay_screenshots(const std::string& folder, std::vector<std::string>* written) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "cannot create " + folder + ": " + ec.message();
  for (const auto& shot : kOverlayShots) {
    engine::Headless h;
    build_overlay_scene(h, shot.overlay);
    const auto screen = RequestedScreen();
    // With no requested screen the middle part is empty and adds no folder: "out", "" and
    // "toast.png" give out/toast.png.
    const std::string path = (std::filesystem::path(folder) / (screen ? screen->folder : "") / shot.file).string();
    const std::string error = screen ? WriteShot(h.engine(), path, screen->width, screen->height)
                                     : engine::sdl::render_to_png(h.engine(), path);
    if (!error.empty()) return path + ": " + error;
    if (written) written->push_back(path);
  }
  return {};
}

}  // namespace test_support
