#include "scenes/scenes.hpp"

#include <string>

#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "engine/layout/layout.hpp"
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

// Shows the player id the panel is for as it opens.
class PlayerIdField : public engine::Component {
 public:
  engine::TextInput* field = nullptr;

 protected:
  void on_enable() override {
    // Set without notifying, so filling in the id does not look like the player typing.
    if (field) field->set_text_without_notify(std::to_string(Utils::UniversalConstants::PlayerId()));
  }
};

void BuildSplash(Engine& engine, const SceneOptions& options, std::string_view name) {
  AddCommon(engine);
  if (options.services) options.services(engine, name);
  auto ui = engine::layout::Instantiate(engine, "splash");
  auto* handler = ui.get<Utils::NativeCommucationsHandler>("/");
  if (!handler || name != Splash) return;
  auto panel = engine::layout::Instantiate(ui.root(), "user_name");
  auto* tools = panel.get<Utils::DevTools>("/");
  auto* confirm = panel.get<engine::Button>("ConfirmBTN");
  if (!tools || !confirm) return;
  // The banner is the splash's, so the panel's file cannot name it.
  tools->_splashBanner = handler->_splashBanner;
  confirm->on_click.add_listener([tools] { tools->OnClickConfirm(); });
  handler->UsernamePanel = panel.root();
  panel.root()->add_component<PlayerIdField>()->field = tools->_if_PlayerId;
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
