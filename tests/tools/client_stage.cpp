/*
 * Sets up a headless client with its services, a lobby canvas and, where the build has one, a real
 * server with bots. SignIn sets the identity, LoadClubs fetches club names and icons, and
 * OpenReward shows a played game's result on the canvas. Network answers need real time as well as
 * frames, so RunUntil and Run step the engine with short sleeps between. Identity, host and
 * preferences are class-wide, so the constructor and destructor both reset them.
 */
#include "tools/client_stage.hpp"

#include <chrono>
#include <thread>

#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "localization/language_source.hpp"
#include "localization/localization_system.hpp"
#include "network/api/api_handler.hpp"
#include "core/json/my_serializer.hpp"
#include "results/game_end_reward_screen.hpp"
#include "results/reward_screen_builder.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/native_call_handler.hpp"
#include "session/preferences.hpp"
#include "session/scene_handler.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "tools/tool_cooldown_handler.hpp"
#include "tools/tools_builders.hpp"
#include "ui/overlay_builders.hpp"
#include "ui/ui_style.hpp"

namespace toolstest {

using Varnelo::Utils::UniversalConstants;

ClientStage::ClientStage(double botAccuracy, int bots) {
  // Comes first, so that the set-up below already uses the stage's own preferences folder.
  Varnelo::Utils::Preferences::UseFolder(prefs.path());
  UniversalConstants::SetUserIdentifier(std::nullopt);
  UniversalConstants::CreditAndToolData.reset();
  UniversalConstants::userAvatarTexture.reset();
  // Without a server in the build the pointer stays null, and SignIn then returns an empty string.
  if (test_support::ServerProcess::available())
    server = std::make_unique<test_support::ServerProcess>(std::vector<std::string>{
        "--config", WriteBotSettings(prefs.path().string(), botAccuracy), "--bots", std::to_string(bots)});
  auto& e = h.engine();
  // The scene is registered under its name but builds nothing.
  e.register_scene("Lobby", [](engine::Engine&) {});
  host = std::make_shared<Varnelo::Utils::DesktopHost>(e, std::nullopt, [](const std::string&) {});
  Varnelo::Utils::NativeCallHandler::SetHost(host);
  hub = e.create_node("GameEvents")->add_component<Varnelo::Utils::GameEvents>();
  keeper = e.create_node("ServerTimeKeeper")->add_component<Varnelo::Utils::ServerTimeKeeper>();
  api = e.create_node("APIHandler")->add_component<Varnelo::Network::APIHandler>();
  e.create_node("SceneHandler")->add_component<Varnelo::Utils::SceneHandler>();
  auto* loc = e.create_node("LocalizationSystem")->add_component<Varnelo::Localization::LocalizationSystem>();
  loc->SetLanguageSource(Varnelo::Localization::ApiLanguageSource());
  Varnelo::Utils::AddToast(e);
  Varnelo::Utils::AddLoadingIndicatorLogo(e);
  canvas = e.create_node("LobbyCanvas");
  canvas->stretch();
  canvas->add_component<engine::Image>()->color = Varnelo::Utils::UiStyle::Current().background;
  h.step();
}

ClientStage::~ClientStage() {
  // The destructor's body runs before the members are destroyed, so the engine and the preferences
  // folder still exist while the shared state lets go of them.
  Varnelo::Utils::NativeCallHandler::SetHost(nullptr);
  UniversalConstants::SetUserIdentifier(std::nullopt);
  UniversalConstants::CreditAndToolData.reset();
  UniversalConstants::CurrentScreen = Varnelo::Utils::Screens::LobbyScreen;
  Varnelo::Utils::Preferences::Reset();
}

std::string ClientStage::SignIn(const std::string& name, bool guest) {
  if (!server) return {};
  std::string record = server->session(name, guest ? std::vector<std::string>{"--guest"} : std::vector<std::string>{});
  auto identity = Varnelo::Network::MySerializer::Deserialize<Varnelo::Utils::UserIdentifier>(record);
  // A record that cannot be parsed gives the same empty result as a missing server, and leaves the
  // current identity as it was.
  if (!identity) return {};
  UniversalConstants::SetUserIdentifier(*identity);
  return record;
}

bool ClientStage::RunUntil(const std::function<bool()>& done, double realSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  // The condition is tested before the time, so one that already holds returns true without
  // stepping a frame.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    h.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void ClientStage::Run(double seconds) {
  // Counts 60 frames to a second and drops the fraction: 0.5 gives 30 frames, and 0.01 gives none.
  const int frames = static_cast<int>(seconds * 60);
  for (int i = 0; i < frames; ++i) {
    h.step();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
}

void ClientStage::SetClock(const PlayedGame& game) {
  // A record without a server time leaves the keeper's clock as it is.
  if (game.lobbyData.is_object() && game.lobbyData.contains("currentServertime"))
    keeper->UpdateServerTime(game.lobbyData["currentServertime"].get<std::int64_t>());
}

GameToolsEditor::ToolCooldownHandler* ClientStage::AttachTools() {
  button = GameToolsEditor::BuildToolsButton(canvas, {0, 640});
  handler = GameToolsEditor::AddToolCooldownHandler(canvas, button, canvas);
  return handler;
}

void ClientStage::LoadClubs() {
  bool done = false;
  api->GetCategories("en", [&](bool ok, std::optional<Varnelo::Utils::CategoryPOJO> tree, int) {
    done = true;
    if (!ok || !tree) return;
    for (const auto& c : tree->categories)
      for (const auto& sub : c.subCategories)
        for (const auto& tag : sub.parentTags) {
          clubNames[tag.id] = tag.name;
          // A tag without an icon uses its image instead.
          api->LoadSubCatIcons(tag.id, tag.icon.empty() ? tag.image : tag.icon);
        }
  });
  // Before the tree arrives clubNames may be empty, and the size test alone would pass at once, so
  // done is needed too. A tag found under several subcategories counts once, as clubNames is keyed
  // by id.
  RunUntil([&] { return done && api->SubCatIcons().size() >= clubNames.size(); });
}

Varnelo::BattleRoyal::GameEndRewardScreen* ClientStage::OpenReward(
    const PlayedGame& game, const std::function<void(Varnelo::BattleRoyal::GameEndRewardScreen*)>& dress) {
  auto* screen = Varnelo::BattleRoyal::BuildGameEndRewardScreen(canvas);
  if (dress) dress(screen);
  // Names are looked up when the screen asks, so clubs loaded later are found too, and an unknown
  // id gives an empty name. The function holds the stage's pointer, so it must not be called once
  // the stage is gone.
  screen->_clubNameOf = [this](std::int32_t id) {
    auto it = clubNames.find(id);
    return it == clubNames.end() ? std::string() : it->second;
  };
  h.step();
  auto record = EndRecord(game);
  // When the end data does not parse, the caller still gets the screen, built and dressed but
  // without Init.
  if (!record) return screen;
  // Any end event other than "GAME_END" is shown as an elimination.
  const bool end = game.endEvent == "GAME_END";
  screen->Init(end ? Varnelo::Network::SocketEvents::GAME_END : Varnelo::Network::SocketEvents::ELIMINATED, *record, 0);
  // The game scene feeds the next lobby from its lobby data.
  auto next = Varnelo::Network::MySerializer::Deserialize<Varnelo::Network::LobbyDataEvent>(game.lobbyData.dump());
  if (next && !next->lobbyData.empty()) {
    // The keeper gets the recorded server time before StartCount is given the start time from the
    // same record.
    SetClock(game);
    screen->UpdatePrizes(next->lobbyData[0].prize);
    screen->StartCount(next->lobbyData[0].gameStartTime);
  }
  return screen;
}

std::optional<Varnelo::Network::EliminatedEvent> EndRecord(const PlayedGame& game) {
  // The stored JSON is turned back into text, so it goes through the same deserializer as the
  // sign-in record. The result is empty when that fails.
  return Varnelo::Network::MySerializer::Deserialize<Varnelo::Network::EliminatedEvent>(game.endData.dump());
}

}  // namespace toolstest
