/*
 * Builds the lobby scene's node tree from layout files and ties it to one LobbyHandler. The club
 * table is read first, then the canvas, the handler and its helper components are made, and one
 * builder for each screen instantiates a layout, hooks its buttons to the handler or the screen,
 * and returns the result. The screens reach the manager and the handler only when all four were
 * built; the panels, the leaderboard and the chrome follow on the same canvas. Club pictures
 * arrive on their own path, downloaded after the scene starts into the category store, which the
 * scene does not own.
 */
#include "scenes/lobby_scene.hpp"
#include "scenes/lobby_chrome.hpp"

#include <functional>
#include <string>
#include <string_view>

#include "engine/engine.hpp"
#include "engine/layout/layout.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "lobby/category_list_item.hpp"
#include "lobby/category_selection_screen.hpp"
#include "lobby/category_so.hpp"
#include "lobby/fallback_image_downloader.hpp"
#include "lobby/joined_players.hpp"
#include "lobby/lobby_back_button_handler.hpp"
#include "lobby/lobby_countdown.hpp"
#include "lobby/lobby_handler.hpp"
#include "lobby/lobby_screen.hpp"
#include "lobby/lobby_wait_screen.hpp"
#include "lobby/rules_wallet_screens.hpp"
#include "localization/resources.hpp"
#include "localization/text_binding.hpp"
#include "network/api/api_handler.hpp"
#include "core/json/my_serializer.hpp"
#include "results/picture_shapes.hpp"
#include "results/previous_leaderboards.hpp"
#include "scenes/layout_types.hpp"
#include "scenes/lobby_leaderboard.hpp"
#include "engine/console.hpp"
#include "session/universal_constants.hpp"
#include "tools/tools_builders.hpp"
#include "tools/tools_indicator_button.hpp"
#include "ui/audio_manager.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/screen_transitions.hpp"
#include "ui/touch_gesture.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Scenes {

using namespace Varnelo::BattleRoyal;
using engine::Node;
using engine::Vec2;
using Utils::UiStyle;

namespace {

// Passed to every layout in this file, the list factories included, so rows made later get the
// same text binding as the screens around them.
engine::layout::Options Bind() { return {Localization::BindToKeys()}; }

// The path is relative to the instance's root, with "/" for the root itself. A path without a
// button is skipped here, so the rest of the layout is still wired. The listeners keep raw
// pointers, so whatever they capture must live as long as the button.
void OnClick(const engine::layout::Instance& ui, std::string_view path, std::function<void()> action) {
  if (auto* button = ui.get<engine::Button>(path)) button->on_click.add_listener(std::move(action));
}

// ---- the lobby screen and its results

LobbyScreen* BuildLobbyScreen(Node* screens, LobbyHandler* handler) {
  auto ui = engine::layout::Instantiate(screens, "lobby", Bind());
  auto* screen = ui.get<LobbyScreen>("/");
  if (!screen) return nullptr;
  OnClick(ui, "TopBar/RulesBTN", [handler] { handler->OnClickOfficialRules(true); });
  OnClick(ui, "TopBar/WalletBTN", [handler] { handler->ShowWalletScreen(); });
  OnClick(ui, "Body/JoinBTN", [screen] { screen->OnClickJoinLobby(); });
  if (auto* name = ui.get<engine::Text>("Body/Me/Name")) name->text = Utils::UniversalConstants::PlayerName();
  // The tools layer builds its button on the spot the layout keeps for it, in the spot's place
  // among the body's children; its panel opens over the whole scene.
  if (Node* spot = ui.node("Body/ToolsSpot")) {
    // Built under the spot's own parent, so the spot's anchored position is measured from the same
    // node.
    auto* tools = GameToolsEditor::BuildToolsButton(spot->parent(), spot->anchored_position());
    if (!tools) return screen;
    tools->node().set_anchors(spot->anchor_min(), spot->anchor_max());
    tools->node().set_scale(spot->scale());
    // The sibling index keeps the button's place among the body's children. It is read from the
    // spot, as are the anchors and scale above, so the spot can be destroyed only after this.
    tools->node().set_sibling_index(spot->sibling_index());
    spot->destroy();
    GameToolsEditor::AddToolCooldownHandler(&screen->node(), tools, screens->parent());
  }
  return screen;
}

// The results panel: slides up from its peek at the bottom of the lobby screen.
Node* BuildResultsPanel(Node* screens, LobbyHandler* handler) {
  auto ui = engine::layout::Instantiate(screens, "results", Bind());
  auto* sizer = ui.get<LeaderboardScreen>("/");
  // The list and its scroll view are two components of the same node.
  auto* list = ui.get<PreviousLeaderboards>("Panel/List");
  auto* scroll = ui.get<Utils::ScrollRectEx>("Panel/List");
  if (!sizer || !list || !scroll) return ui.root();
  OnClick(ui, "Panel/Peek", [handler] { handler->OpenResultsPanel(); });
  scroll->on_value_changed.add_listener([handler](Vec2 v) { handler->ScrollValueForLeaderboard(v); });
  const auto bind = Bind();
  // These factories are stored in the list and may run after this function has returned, so they
  // capture the binding options by value. Each builds one copy under the node it is given and
  // returns the part the list works with.
  list->_gameIdPrefab = [bind](Node* p) { return engine::layout::Spawn(p, "results", "GameHeader", bind).get<engine::Text>("Text"); };
  list->leaderboardItemPrefab = [bind](Node* p) { return engine::layout::Spawn(p, "results", "Row", bind).get<LeaderboardItem>("/"); };
  list->_timePassedPrefab = [bind](Node* p) { return engine::layout::Spawn(p, "results", "TimePassed", bind).root(); };
  list->Init([handler] { handler->OpenResultsPanel(); });
  handler->_leaderboard = list;
  handler->_leaderboardPanel = sizer;
  return ui.root();
}

// ---- category selection

CategorySelectionScreen* BuildCategoryScreen(Node* screens, LobbyHandler* handler) {
  auto ui = engine::layout::Instantiate(screens, "category_selection", Bind());
  auto* screen = ui.get<CategorySelectionScreen>("/");
  if (!screen) return nullptr;
  OnClick(ui, "TopBar/BackBTN", [handler] { handler->ShowLobbyScreen(); });
  OnClick(ui, "ConfirmBar/ConfirmBTN", [screen] { screen->OnClickJoinLobby(); });
  const auto bind = Bind();
  screen->_subCategoryListPrefab = [bind](Node* p) {
    return engine::layout::Spawn(p, "category_selection", "SubCategory", bind).get<SubCategoryListCompHolder>("/");
  };
  // Unlike the sub-category factory, this one also wires a click: the card's root is its button,
  // and each listener holds the item of its own card.
  screen->_categoryListItemPrefab = [bind](Node* p) {
    auto card = engine::layout::Spawn(p, "category_selection", "Card", bind);
    auto* item = card.get<CatergoryListItem>("/");
    if (item) OnClick(card, "/", [item] { item->OnClickMe(); });
    return item;
  };
  screen->_joinLobbyAudio = Utils::AudioManager::LoadEffect("service-login");
  return screen;
}

// ---- lobby wait

LobbyWaitScreen* BuildWaitScreen(Node* screens, LobbyHandler* handler) {
  auto ui = engine::layout::Instantiate(screens, "lobby_wait", Bind());
  auto* screen = ui.get<LobbyWaitScreen>("/");
  auto* players = ui.get<LobbyJoinedPlayerHandler>("JoinedPlayers/Content");
  if (!screen || !players) return screen;
  const auto bind = Bind();
  players->joinedPlayerPrefab = [bind](Node* p) {
    return engine::layout::Spawn(p, "lobby_wait", "Avatar", bind).get<RecentJoinedPlayerHandler>("/");
  };
  handler->joinedPlayers = players;
  OnClick(ui, "ChangeTopicBTN", [screen] { screen->OnClickChangeCategory(); });
  OnClick(ui, "LeaveBTN", [screen] { screen->OnClickLeave(); });
  screen->lobbyHandler = handler;
  return screen;
}

// ---- panels

void BuildRulesPanel(Node* canvas, LobbyHandler* handler) {
  // The panels' backdrop from the kit, with the rules card on it.
  auto ui = engine::layout::Spawn(canvas, "kit", "PanelBackdrop", Bind());
  Node* root = ui.root();
  if (!root) return;
  // The backdrop is a shared kit piece, so its root is renamed for the panel it becomes here.
  root->set_name("OfficialRules");
  BuildOfficialRulesCard(root, [handler] { handler->OnClickCloseOfficialRules(); });
  handler->_officialRuleScreen = ui.get<Utils::ScreenTransistions>("/");
}

void BuildWalletPanel(Node* canvas, LobbyHandler* handler) {
  auto ui = engine::layout::Instantiate(canvas, "wallet", Bind());
  OnClick(ui, "Card/CloseBTN", [handler] { handler->HideWalletScreen(); });
  handler->_walletScreen = ui.get<Utils::ScreenTransistions>("/");
}

// The club pictures named in assets/lobby/clubs.json, downloaded into the category store.
struct ClubTable {
  struct Row {
    std::int32_t imageId = 0;
    std::string url;
    static constexpr auto fields() { return std::tuple{Network::field("imageId", &Row::imageId), Network::field("url", &Row::url)}; }
  };
  std::vector<Row> clubs;
  std::string officialRulesUrl;
  // Pairs each JSON key with its member; a new member needs an entry here to be read from the
  // file.
  static constexpr auto fields() {
    return std::tuple{Network::field("clubs", &ClubTable::clubs), Network::field("officialRulesUrl", &ClubTable::officialRulesUrl)};
  }
};

// Cuts an address down to scheme and host, with one slash at the end. For an https address the
// separator is found at 5, so the search for the path begins at 8, past both slashes. Without a
// path the slash is appended; without a scheme the result is empty.
std::string Origin(const std::string& address) {
  const auto scheme = address.find("://");
  if (scheme == std::string::npos) return {};
  const auto slash = address.find('/', scheme + 3);
  return (slash == std::string::npos ? address : address.substr(0, slash)) + "/";
}

class ClubPictureLoader : public engine::Component {
 public:
  ClubTable table;

 protected:
  void start() override {
    auto* api = Network::APIHandler::Instance();
    const auto& id = Utils::UniversalConstants::UserIdentifier();
    if (!api || !id) return;
    // With no gameReader the origin is empty, and only rows holding an absolute address are
    // loaded.
    const std::string origin = Origin(id->gameReader.value_or(""));
    auto& store = CategorySO::Shared();
    for (const auto& row : table.clubs) {
      if (store.ClubImageFor(row.imageId)) continue;  // the store outlives the scene
      // A relative row such as clubs/7.png is appended to the origin, which already ends in a
      // slash, so it should not begin with one.
      const bool absolute = row.url.find("://") != std::string::npos;
      if (!absolute && origin.empty()) continue;
      // The callback copies the id and fetches the store anew, so it needs neither this component
      // nor its table when the download ends. A null picture adds nothing to the store.
      api->GetTextureFromUrl(absolute ? row.url : origin + row.url, [imageId = row.imageId](engine::TexturePtr picture) {
        if (picture) CategorySO::Shared().TempClubImages.push_back({imageId, RoundedCopy(picture, 0.5f)});
      });
    }
  }
};

}  // namespace

void BuildLobbyScreens(engine::Engine& engine) {
  // Must come before the first layout is instantiated. RegisterScenes calls it too, so it has to
  // bear being repeated.
  RegisterAllLayoutTypes();
  // Keeps its defaults, no clubs and an empty rules address, when the file is unreadable or does
  // not parse; the lobby is built either way.
  ClubTable config;
  {
    std::string text, error;
    if (Localization::ReadAsset("lobby/clubs.json", text, error)) {
      if (auto parsed = Network::MySerializer::Deserialize<ClubTable>(text)) config = *parsed;
    } else {
      engine::Console::warning("No club pictures: " + error);
    }
  }
  Node* canvas = engine.create_node("LobbySceneCanvas");
  canvas->stretch();
  auto* bg = canvas->add_component<engine::Image>();
  bg->color = UiStyle::Current().background;
  canvas->add_component<Utils::TouchGesture>();

  // Made before the screens, since their button listeners capture this pointer.
  Node* controller = canvas->add_child("LobbyHandler");
  auto* handler = controller->add_component<LobbyHandler>();
  handler->_categorySO = &CategorySO::Shared();
  handler->lobbyCountdown = canvas->add_child("LobbyCountdown")->add_component<LobbyCountdown>();
  handler->_fallbackImageDownloader = FallbackImageDownloader::ForLobbyScene(engine);
  canvas->add_child("ClubPictures")->add_component<ClubPictureLoader>()->table = config;
  canvas->add_child("BackButton")->add_component<LobbyBackButtonHandler>()->lobbyHandler = handler;

  Node* screens = canvas->add_child("Screens");
  screens->stretch();
  auto* manager = screens->add_component<Utils::ScreensManager>();
  manager->_animDuration = 0.25f;
  // The order of these calls is the order of the children under Screens, so the results panel
  // comes after the lobby screen.
  LobbyScreen* lobby = BuildLobbyScreen(screens, handler);
  Node* results = BuildResultsPanel(screens, handler);
  CategorySelectionScreen* categories = BuildCategoryScreen(screens, handler);
  LobbyWaitScreen* wait = BuildWaitScreen(screens, handler);
  // On a failed screen the manager and the handler's screen fields stay unset, and no panel,
  // leaderboard or chrome is attached.
  if (!lobby || !results || !categories || !wait) {
    engine::Console::error("The lobby's layout files did not build; see the lines above");
    return;
  }
  lobby->officialRulesUrl = config.officialRulesUrl;
  // The results panel draws over the lobby's body; its navigation bar over the panel's peek.
  Node* nav = results->find_child("NavBar");
  // The manager takes nodes, so the screens' components are unwrapped; the results builder already
  // returns its root node.
  manager->_screens = {&lobby->node(), results, &categories->node(), &wait->node()};
  results->set_active(true);

  handler->screensManager = manager;
  handler->_lobbyScreen = lobby;
  handler->_leaderboardScreen = results;
  handler->_categorySelectionScreen = categories;
  handler->_lobbyWaitingScreen = wait;
  handler->navContainer = nav;
  BuildRulesPanel(canvas, handler);
  BuildWalletPanel(canvas, handler);
  // The back key is looked up by the node name given above, so the two strings must match. The
  // leaderboard switches this key off while it is expanded.
  AttachGlobalLeaderboard(canvas, nav, canvas->find("BackButton"));
  AttachLobbyChrome(canvas, handler);
}

}  // namespace Varnelo::Scenes
