/*
 * Runs the lobby chrome against a live server process and gives tests the built screen. The
 * constructor signs a member in, fills the process-wide identity and preferences, and starts an
 * engine with the services the screens rely on; Build() then lays a sample lobby, the chrome and
 * the panels into that engine. The identity, avatar texture and translation tables are statics
 * that outlive an engine, so the session sets them before a start and the destructor clears the
 * identity and the texture. Check error() before Build(), since a session that failed early has no
 * engine.
 */
#include "chrome_fixture.hpp"

#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"
#include "localization/localization_system.hpp"
#include "localization/localized_text_ui.hpp"
#include "localization/text_binding.hpp"
#include "network/api/api_handler.hpp"
#include "core/json/my_serializer.hpp"
#include "profile/image_picker_ui.hpp"
#include "profile/profile_builders.hpp"
#include "profile/profile_setting_handler.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/preferences.hpp"
#include "session/universal_constants.hpp"
#include "ui/burger_menu.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/message_dialog.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/screen_transitions.hpp"
#include "ui/ui_style.hpp"

namespace chrome_test {

using namespace Varnelo;
using engine::Node;
using Localization::LocalizationSystem;
using Utils::UiStyle;
using Utils::UniversalConstants;

// Each step needs the one before it: the server issues the session record, the record gives the
// identity, and the client starts with that identity in place. The first failure sets error_ and
// stops. On the two early returns h_ stays null, so h(), Advance() and Build() must not be called
// then.
ChromeSession::ChromeSession(const std::string& member, const std::string& lang) {
  if (!test_support::ServerProcess::available() || !server_.running()) {
    error_ = "no reference server";
    return;
  }
  auto identity = Network::MySerializer::Deserialize<Utils::UserIdentifier>(server_.session(member, {"--lang", lang}));
  if (!identity) {
    error_ = "no session record";
    return;
  }
  Utils::Preferences::UseFolder(prefs_.path());
  // The tables are static, so entries left by an earlier session in the same process would already
  // satisfy the LocalizedCount() part of StartClient()'s wait.
  LocalizationSystem::ResetTables();
  UniversalConstants::SetUserIdentifier(*identity);
  UniversalConstants::userAvatarTexture = nullptr;
  if (!StartClient()) error_ = "the translations did not arrive";
}

// Makes a fresh engine, adds the event hub, the API handler, the localization component and the
// loading indicator, then steps frames until the translations are in. Returns false when
// RunUntil() reaches its default limit of 15 seconds.
bool ChromeSession::StartClient() {
  h_ = std::make_unique<engine::Headless>();
  engine::Engine& e = h_->engine();
  e.create_node("Hub")->add_component<Utils::GameEvents>();
  e.create_node("Api")->add_component<Network::APIHandler>();
  auto* loc = e.create_node("Localization")->add_component<LocalizationSystem>();
  Utils::AddLoadingIndicatorLogo(e);
  return RunUntil([loc] { return loc->IsDataUpdated() && LocalizationSystem::LocalizedCount() > 0; });
}

// The old engine goes first, so none of its components are left when the tables are emptied. The
// preferences folder and the identity are not touched, which is what makes this a second run on
// the same device. Pointers from an earlier Build() are dead afterwards.
bool ChromeSession::Restart() {
  h_.reset();
  LocalizationSystem::ResetTables();
  return StartClient();
}

ChromeSession::~ChromeSession() {
  // Destroyed ahead of the statics below, so components are torn down while the identity they may
  // read is still set.
  h_.reset();
  UniversalConstants::SetUserIdentifier(std::nullopt);
  UniversalConstants::userAvatarTexture = nullptr;
  UniversalConstants::IsBurgerActive = UniversalConstants::IsProfileSettingActive = false;
  Utils::Preferences::Reset();
}

// Steps seconds / kFrame frames, rounded up; zero or less runs none. The short real sleep after
// each frame gives network results time to arrive while the manual clock moves on.
void ChromeSession::Advance(double seconds) {
  for (double t = 0; t < seconds; t += engine::Headless::kFrame) {
    h_->step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

namespace {

// A text of the sample lobby: its key's text with the sample's numbers in the placeholders.
class SampleText : public engine::Component {
 public:
  // Sample() sets this after add_component() has returned, so Show() has to accept an empty key,
  // and start() shows the text again once the key is there.
  std::string key;

 protected:
  void on_enable() override {
    _sub = LocalizationSystem::OnLanguageDataUpdated.Add([this] { Show(); });
    Show();
  }
  void on_disable() override { _sub.Reset(); }
  void start() override { Show(); }

 private:
  void Show() {
    if (key.empty()) return;
    std::string text = LocalizationSystem::GetLocalizedValue(key);
    const std::pair<const char*, std::string> values[] = {
        {"{{playerCount}}", "128"}, {"{{prizeAmount}}", "250"},
        {"{{leaderboardType}}", LocalizationSystem::GetLocalizedValue("score")}};
    // Each search starts again from the front until the placeholder is gone, so "{{playerCount}}
    // fans" becomes "128 fans". A value must not contain its own placeholder, or the inner loop
    // would not end.
    for (const auto& [p, v] : values)
      for (auto at = text.find(p); at != std::string::npos; at = text.find(p)) text.replace(at, std::string(p).size(), v);
    if (auto* t = get_component<engine::Text>()) t->text = text;
  }
  Utils::Subscription _sub;
};

engine::Text* SampleLabel(Node* parent, const std::string& name, const std::string& text, float size, engine::Color color,
                    engine::Vec2 at, engine::Vec2 box) {
  Node* n = parent->add_child(name);
  n->place(at, box);
  auto* t = n->add_component<engine::Text>();
  t->text = text;
  t->font_size = size;
  t->color = color;
  return t;
}

Node* SampleCard(Node* parent, const std::string& name, engine::Vec2 at, engine::Vec2 size) {
  Node* n = parent->add_child(name);
  n->place(at, size);
  auto* image = n->add_component<engine::Image>();
  image->color = UiStyle::Current().panel;
  image->corner_radius = UiStyle::Current().corner_radius;
  return n;
}

engine::Text* Sample(Node* parent, const std::string& name, const std::string& key, float size, engine::Color color,
                     engine::Vec2 at, engine::Vec2 box) {
  // Starts with an empty text; SampleText fills it from the key and again after each language
  // change.
  engine::Text* t = SampleLabel(parent, name, "", size, color, at, box);
  t->node().add_component<SampleText>()->key = key;
  return t;
}

// A lobby-like screen under the chrome: its texts come from the translation tables too.
Node* SampleLobby(engine::Engine& e) {
  const UiStyle& s = UiStyle::Current();
  Node* root = e.create_node("LobbyCanvas");
  root->stretch();
  auto* bg = root->add_component<engine::Image>();
  bg->color = s.background;
  bg->raycast = false;
  Sample(root, "Title", "game", s.title_size * 1.3f, s.primary, {0, 700}, {900, 120})->bold = true;
  Node* card = SampleCard(root, "LobbyCard", {0, 260}, {940, 640});
  Sample(card, "Prize", "prizeValue", s.title_size * 1.6f, s.success, {0, 200}, {840, 150})->bold = true;
  Sample(card, "Players", "xfanscompetingInlobby", s.body_size, s.text, {0, 60}, {840, 120});
  Sample(card, "Rules", "rulesTop", s.small_size, s.muted_text, {0, -140}, {840, 240});
  Node* list = SampleCard(root, "Leaderboard", {0, -400}, {940, 520});
  Sample(list, "Header", "showingTypeLeaderboard", s.body_size, s.text, {0, 190}, {840, 80});
  const char* keys[] = {"score", "rounds", "streak", "amount"};
  for (int i = 0; i < 4; ++i) {
    // The rows sit at 80, -10, -100 and -190, and the values beside them come out as 36, 48, 60
    // and 72.
    const float y = 80 - static_cast<float>(i) * 90;
    Sample(list, keys[i], keys[i], s.body_size, s.muted_text, {-200, y}, {400, 80});
    SampleLabel(list, std::string(keys[i]) + "Value", std::to_string(12 * (i + 3)), s.body_size, s.text, {300, y}, {200, 80});
  }
  Profile::BuildWebLinkButton(root, Localization::BindToKeys())->node().set_anchored_position({0, -800});
  return root;
}

}  // namespace

// The returned pointers belong to the engine's nodes, so they last only until Restart() or the end
// of the session.
Chrome ChromeSession::Build() {
  Chrome c;
  engine::Engine& e = h_->engine();
  // Fetched before the panels are built, so the texture can already be there when they are.
  // Without an avatar address the step is skipped.
  if (const auto& id = UniversalConstants::UserIdentifier(); id && id->userAvatar) {
    bool done = false;
    (void)Network::APIHandler::Instance()->GetTextureFromUrl(*id->userAvatar, [&done](engine::TexturePtr t) {
      UniversalConstants::userAvatarTexture = std::move(t);
      done = true;
    });
    RunUntil([&done] { return done; }, 10);
  }
  Utils::GameStatusSO& status = Utils::GameStatusSO::Shared();
  status.WalletBalance = 1250.5f;
  status.LockedBalance = 20;
  status.FreeBalance = 0;

  c.lobby = SampleLobby(e);
  const Utils::TextBinder bind = Localization::BindToKeys();
  Node* chrome = e.create_node("LobbyChrome");
  chrome->stretch();
  chrome->set_sort_order(100);
  chrome->set_blocks_raycasts(false);
  chrome->set_follows_safe_area(true);  // as the lobby's chrome: its buttons keep to the column
  Node* panels = e.create_node("LobbyPanels");
  panels->stretch();
  panels->set_sort_order(200);
  c.profile = Profile::BuildProfileSettings(panels, bind);
  c.picker = Profile::BuildAvatarGallery(panels, bind, Profile::GalleryAvatarAddresses(9));
  c.picker->node().set_active(false);
  Utils::BurgerMenuOptions options;
  options.bindText = bind;
  // The menu opens the profile panel through this transition, so the panel has to be built before
  // the menu.
  options.profileSettingPanel = c.profile->get_component<Utils::ScreenTransistions>();
  c.language = Localization::BuildLanguagePanel(chrome, bind);
  c.menu = Utils::BuildBurgerMenu(chrome, options);
  // The language sheet rises over the open menu too.
  c.language.handler->_languageListPanelRect->set_as_last_sibling();
  c.dialogs = Utils::AddMessageDialogHandler(e, bind);
  Utils::AddToast(e);
  h_->step();
  h_->step();
  return c;
}

namespace {
// Walks depth first, a node's own line before its children's, and does not look at whether a node
// is active.
void Collect(Node* node, std::string& out) {
  if (auto* t = node->get_component<engine::Text>()) out += node->path() + ": " + t->text + "\n";
  for (std::size_t i = 0; i < node->child_count(); ++i) Collect(node->child(i), out);
}
}  // namespace

std::string VisibleTexts(Node* node) {
  std::string out;
  if (node) Collect(node, out);
  return out;
}

}  // namespace chrome_test
