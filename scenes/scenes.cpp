#include "scenes/scenes.hpp"

#include <string>

#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "engine/singleton.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/focus.hpp"
#include "engine/widgets/text_input.hpp"
#include "localization/resources.hpp"
#include "localization/text_binding.hpp"
#include "profile/access_switch.hpp"
#include "scenes/connection_overlay.hpp"
#include "scenes/layout_types.hpp"
#include "scenes/game_scene.hpp"
#include "scenes/lobby_scene.hpp"
#include "scenes/run_long.hpp"
#include "session/dev_tools.hpp"
#include "session/game_events.hpp"
#include "session/native_communications_handler.hpp"
#include "session/scene_handler.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "session/user_prefs.hpp"
#include "ui/audio_manager.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/message_dialog.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/screen_transitions.hpp"
#include "core/ui/toast.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Scenes {

using engine::Engine;
using engine::Node;
using engine::Vec2;
using Utils::UiStyle;

namespace {

// arrow_keys: false where the scene binds the arrows itself (the game's answers and tools).
void AddCommon(Engine& engine, bool arrow_keys = true) {
  AddRunLong<Utils::GameEvents>(engine, "GameEvents");
  AddRunLong<Utils::UniversalConstants>(engine, "UniversalConstants");
  if (auto* clock = AddRunLong<Utils::ServerTimeKeeper>(engine, "ServerTimeKeeper"); !clock->is_duplicate())
    clock->Correction = Utils::ServerTimeKeeper::CorrectionSetting();
  if (!Utils::LoadingIndicatorLogo::Instance()) Utils::AddLoadingIndicatorLogo(engine);
  if (!ConnectionOverlay::Instance()) AddConnectionOverlay(engine);
  // One audio component for the run; the player's sound switch from the last run applies.
  if (!Utils::AudioManagerBase::Instance()) {
    Utils::UserPrefs::LoadSoundActive();
    Utils::AddAudioManager(engine);
  }
  // The player's access switches as stored; the scene's screens are built at the plain type
  // scale and grown once they exist (BuildScene). Screens already built follow later changes
  // through the follower.
  ProfileSetting::AccessSwitch::ApplyStored(true);
  if (!engine.find("StyleFollower")) {
    Node* follower = engine.create_node("StyleFollower");
    follower->set_persistent(true);
    follower->add_component<Utils::StyleFollower>();
  }
  engine.create_node("FrameLimiter")->add_component<engine::FrameLimiter>();
  Utils::AddMessageDialogHandler(engine, Localization::BindToKeys());
  Utils::AddToast(engine);
  auto* focus = engine.create_node("FocusNavigator")->add_component<engine::FocusNavigator>();
  focus->arrow_keys = arrow_keys;
  focus->ring_color = UiStyle::Current().gold;
}

Node* Canvas(Engine& engine, const std::string& name) {
  Node* root = engine.create_node(name);
  root->stretch();
  auto* bg = root->add_component<engine::Image>();
  bg->color = UiStyle::Current().background;
  bg->raycast = false;
  return root;
}

engine::Text* Label(Node* parent, const std::string& name, const std::string& text, float size, Vec2 at,
                    engine::Color color) {
  engine::Text* label = Utils::BuildLabel(parent, name, text, size, color);
  label->node().place(at, {960, size * 1.5f});
  return label;
}

Node* Banner(Node* canvas) {
  const UiStyle& s = UiStyle::Current();
  Node* banner = canvas->add_child("SplashBanner");
  banner->stretch();
  Label(banner, "Title", "VARNELO", 150, {0, 180}, s.primary)->bold = true;
  Label(banner, "Subtitle", "True or false. Last one standing.", s.body_size, {0, 40}, s.muted_text);
  return banner;
}

engine::TextInput* Field(Node* parent, const std::string& name, const std::string& hint, float y) {
  const UiStyle& s = UiStyle::Current();
  Node* box = parent->add_child(name);
  box->place({0, y}, {760, 120});
  auto* bg = box->add_component<engine::Image>();
  bg->color = s.secondary;
  bg->corner_radius = s.button_corner_radius;
  auto* input = box->add_component<engine::TextInput>();
  input->text_component = Utils::BuildLabel(box, "Text", "", s.body_size, s.text);
  input->text_component->node().stretch(30, 0, 30, 0);
  input->text_component->align = engine::HAlign::Left;
  input->placeholder = Utils::BuildLabel(box, "Placeholder", hint, s.body_size, s.muted_text);
  input->placeholder->node().stretch(30, 0, 30, 0);
  input->placeholder->align = engine::HAlign::Left;
  Node* caret = box->add_child("Caret");
  caret->place({0, 0}, {4, 60});
  caret->add_component<engine::Image>()->color = s.text;
  caret->set_active(false);
  input->caret = caret;
  input->character_limit = 30;
  return input;
}

// The user-name panel, hidden until the start-up asks for it.
Node* UserNamePanel(Node* canvas, Node* banner) {
  const UiStyle& s = UiStyle::Current();
  Node* panel = Utils::BuildPanel(canvas, "UsernamePanel", {900, 820});
  Label(panel, "Title", "Choose your user name", s.title_size, {0, 300}, s.text)->bold = true;
  auto* tools = panel->add_component<Utils::DevTools>();
  tools->_if_PlayerId = Field(panel, "PlayerId", "Player id", 140);
  tools->_if_PlayerId->interactable = false;
  tools->_if_UserName = Field(panel, "UserName", "User name", -20);
  tools->_splashBanner = banner;
  engine::Button* confirm = Utils::BuildButton(panel, "ConfirmBTN", "CONFIRM", true, {760, s.button_height});
  confirm->node().set_anchored_position({0, -250});
  confirm->on_click.add_listener([tools] { tools->OnClickConfirm(); });
  panel->set_active(false);
  return panel;
}

// Shows the player id the panel is for as it opens.
class PlayerIdField : public engine::Component {
 public:
  engine::TextInput* field = nullptr;

 protected:
  void on_enable() override {
    if (field) field->set_text_without_notify(std::to_string(Utils::UniversalConstants::PlayerId()));
  }
};

void BuildSplash(Engine& engine, const SceneOptions& options, std::string_view name) {
  AddCommon(engine);
  if (options.services) options.services(engine, name);
  Node* canvas = Canvas(engine, "SplashCanvas");
  Node* banner = Banner(canvas);
  auto* handler = canvas->add_component<Utils::NativeCommucationsHandler>();
  handler->_splashBanner = banner;
  if (name == Splash) {
    Node* panel = UserNamePanel(canvas, banner);
    handler->UsernamePanel = panel;
    if (auto* tools = panel->get_component<Utils::DevTools>())
      panel->add_component<PlayerIdField>()->field = tools->_if_PlayerId;
  }
}

// The fader's panel is its child, so the fader itself stays active between fades.
void AddFader(Engine& engine) {
  Node* root = engine.create_node("Fader");
  root->stretch();
  root->set_sort_order(Utils::OverlayOrder::Dialog - 10);
  Node* panel = root->add_child("Panel");
  panel->stretch();
  auto* shade = panel->add_component<engine::Image>();
  shade->color = engine::Color{0, 0, 0, 1};
  // The scene fades in under it; it catches taps only on the way out (FadeToBlack).
  panel->set_blocks_raycasts(false);
  auto* fader = root->add_component<Utils::Fader>();
  fader->_panel = panel;
}

void BuildPlayScene(Engine& engine, const SceneOptions& options, std::string_view name) {
  AddCommon(engine);
  engine.create_node("SceneHandler")->add_component<Utils::SceneHandler>();
  if (options.services) options.services(engine, name);
  AddFader(engine);
}

}  // namespace

void RegisterScenes(Engine& engine, SceneOptions options) {
  RegisterAllLayoutTypes();
  // The shipped look, so a colour or size is changed in assets/ui/style.json, not in code; a
  // missing or bad file leaves the built-in values.
  if (const auto assets = Localization::AssetFolder(); !assets.empty()) {
    if (const std::string problem = Utils::UiStyle::Load((assets / "ui" / "style.json").string()); !problem.empty())
      engine::Console::warning("UI style: " + problem);
  }
  // Built at the plain type scale (AddCommon), then grown: the stored switches in full.
  const auto grown = [] { ProfileSetting::AccessSwitch::ApplyStored(); };
  engine.register_scene(std::string(SplashLite), [options, grown](Engine& e) {
    BuildSplash(e, options, SplashLite);
    grown();
  });
  engine.register_scene(std::string(Splash), [options, grown](Engine& e) {
    BuildSplash(e, options, Splash);
    grown();
  });
  engine.register_scene(std::string(Lobby), [options, grown](Engine& e) {
    BuildPlayScene(e, options, Lobby);
    BuildLobbyScreens(e);
    grown();
  });
  engine.register_scene(std::string(BattleRoyalGamePlay), [options, grown](Engine& e) {
    AddCommon(e, false);
    e.create_node("SceneHandler")->add_component<Utils::SceneHandler>();
    if (options.services) options.services(e, BattleRoyalGamePlay);
    BuildGameScene(e);
    AddFader(e);
    grown();
  });
}

}  // namespace Varnelo::Scenes
