#include "screenshots/overlay_screenshots.hpp"

#include <filesystem>
#include <system_error>

#include "engine/sdl/offscreen.hpp"
#include "support/shots.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
#include "session/game_events.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/message_dialog.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/toast.hpp"
#include "ui/ui_style.hpp"

namespace test_support {

using namespace Varnelo::Utils;
using engine::Node;

namespace {

void sample_screen(engine::Engine& e) {
  const UiStyle& s = UiStyle::Current();
  Node* root = e.create_node("Lobby");
  root->stretch();
  root->add_component<engine::Image>()->color = s.background;

  engine::Text* title = BuildLabel(root, "Title", "TRUE OR FALSE", s.title_size * 1.2f, s.text);
  title->bold = true;
  title->node().place({0, 760}, {1000, s.title_size * 2});
  engine::Text* sub = BuildLabel(root, "Subtitle", "Next lobby opens in 00:42", s.body_size, s.muted_text);
  sub->node().place({0, 650}, {1000, s.body_size * 1.6f});

  Node* card = BuildPanel(root, "Card", {940, 560});
  card->set_anchored_position({0, 230});
  engine::Text* cat = BuildLabel(card, "Category", "Science & Nature", s.title_size, s.text);
  cat->node().place({0, 170}, {840, s.title_size * 1.5f});
  engine::Text* players = BuildLabel(card, "Players", "128 players waiting", s.body_size, s.muted_text);
  players->node().place({0, 60}, {840, s.body_size * 1.5f});
  BuildButton(card, "Join", "JOIN", true, {600, s.button_height})->node().set_anchored_position({0, -150});

  Node* column = root->add_child("Menu");
  column->place({0, -500}, {800, 600});
  auto* layout = column->add_component<engine::VerticalLayoutGroup>();
  layout->spacing = s.button_spacing;
  layout->child_alignment = engine::Alignment::UpperCenter;
  for (const char* label : {"LEADERBOARD", "OFFICIAL RULES", "SETTINGS"})
    BuildButton(column, label, label, false, {800, s.button_height});
  layout->rebuild_now();
}

}  // namespace

void build_overlay_scene(engine::Headless& h, Overlay overlay) {
  engine::Engine& e = h.engine();
  e.create_node("Hub")->add_component<GameEvents>();
  sample_screen(e);
  AddMessageDialogHandler(e);
  AddToast(e);
  AddLoadingIndicatorLogo(e);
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

std::string write_overlay_screenshots(const std::string& folder, std::vector<std::string>* written) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "cannot create " + folder + ": " + ec.message();
  for (const auto& shot : kOverlayShots) {
    engine::Headless h;
    build_overlay_scene(h, shot.overlay);
    const auto screen = RequestedScreen();
    const std::string path = (std::filesystem::path(folder) / (screen ? screen->folder : "") / shot.file).string();
    const std::string error = screen ? WriteShot(h.engine(), path, screen->width, screen->height)
                                     : engine::sdl::render_to_png(h.engine(), path);
    if (!error.empty()) return path + ": " + error;
    if (written) written->push_back(path);
  }
  return {};
}

}  // namespace test_support
