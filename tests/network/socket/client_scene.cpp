/*
 * Sets up a small client scene around the socket session and records what passes through it. The
 * constructor signs in, builds the scene and then subscribes, so traffic lands in plain lists that
 * the counting methods search. Those lists have no lock, unlike the console lines, which can
 * arrive from other threads. The destructor undoes this in a fixed order, because the callbacks
 * hold a pointer to this object.
 */
#include "network/socket/client_scene.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/console.hpp"
#include "engine/ui/drawables.hpp"
#include "lobby/connection_handler.hpp"
#include "session/game_events.hpp"
#include "session/preferences.hpp"
#include "session/universal_constants.hpp"

namespace test_support {

using Varnelo::BattleRoyal::ConnectionHandler;
using Varnelo::Utils::GameEvents;
using Varnelo::Utils::LoadingIndicatorLogo;
using Varnelo::Utils::UniversalConstants;

namespace {
// The scene builder captures nothing and the engine keeps it under two names, so it leaves the
// text here; each build replaces the pointer.
engine::Text* g_indicator_text = nullptr;
}

ClientScene::ClientScene(const std::string& session, std::string scene, bool user_values_ready) {
  // Installed before the sign-in and the scene, so lines logged while they are set up are kept
  // too.
  engine::Console::set_sink([this](engine::ConsoleLevel, const std::string& line) {
    std::lock_guard guard(lines_lock_);
    lines_.push_back(line);
  });
  auto identity = Varnelo::Network::MySerializer::Deserialize<Varnelo::Utils::UserIdentifier>(session);
  if (!identity) throw std::runtime_error("not a session record: " + session);
  UniversalConstants::SetUserIdentifier(identity);

  auto build = [](engine::Engine& e) {
    e.create_node("GameEvents")->add_component<GameEvents>();
    e.create_node("UniversalConstants")->add_component<UniversalConstants>();
    engine::Node* loading = e.create_node("LoadingIndicator");
    auto* logo = loading->add_component<LoadingIndicatorLogo>();
    logo->_panel = e.create_node("Panel", loading);
    logo->_panel->set_active(false);
    g_indicator_text = e.create_node("Message", logo->_panel)->add_component<engine::Text>();
    logo->_txt_message = g_indicator_text;
    e.create_node("SocketWrapper")->add_component<SocketWrapper>();
    e.create_node("ConnectionHandler")->add_component<ConnectionHandler>();
  };
  h.engine().register_scene("Lobby", build);
  h.engine().register_scene("BattleRoyalGamePlay", build);
  h.engine().load_scene(scene);
  h.step();
  if (!GameEvents::Current() || !UniversalConstants::Instance()) throw std::runtime_error("scene did not build");
  // This can only be set after the first step, once the check above has shown that the instance
  // exists.
  UniversalConstants::Instance()->IsUservaluesUpdated = user_values_ready;

  auto* hub = GameEvents::Current();
  subs_ += hub->OnSocketEventReceived.Add([this](SocketEvents kind, const std::string& data) {
    received.push_back({kind, data, std::this_thread::get_id(), h.engine().time().frame_count});
  });
  subs_ += hub->OnSocketConnectionOpen.Add([this] { ++opens; });
  // SendEvent is static and outlives this scene, so the subscription has to be dropped in the
  // destructor.
  handed_sub_ = SocketWrapper::SendEvent.Add([this](const SocketMessageEvent& m) { handed.push_back(m); });
}

ClientScene::~ClientScene() {
  handed_sub_.Reset();
  subs_.Clear();
  // The engine goes first, so the session's transport is gone before the rest is reset.
  for (engine::Node* root : h.engine().root_nodes())
    if (!root->persistent()) root->destroy();
  // The text pointer is cleared only after this frame, when the destroyed nodes have been dealt
  // with.
  h.step();
  g_indicator_text = nullptr;
  // Removed last, so lines logged during the teardown are still recorded, yet before the list and
  // its mutex are destroyed.
  engine::Console::set_sink({});
}

SocketWrapper& ClientScene::socket() const {
  auto* s = SocketWrapper::Instance();
  if (!s) throw std::runtime_error("no socket session");
  return *s;
}

// Requires a live indicator, as the instance is not checked here the way socket() checks its own.
LoadingIndicatorLogo& ClientScene::indicator() const { return *LoadingIndicatorLogo::Instance(); }

std::string ClientScene::indicator_text() const { return g_indicator_text ? g_indicator_text->text : std::string(); }

void ClientScene::set_user_values_ready(bool ready) { UniversalConstants::Instance()->IsUservaluesUpdated = ready; }

int ClientScene::count(SocketEvents kind) const {
  int n = 0;
  for (const auto& r : received) n += r.kind == kind;
  return n;
}

int ClientScene::handed_count(SocketEvents kind) const {
  const auto name = Varnelo::Network::SocketEventMapping::GetString(kind);
  int n = 0;
  // A kind without a mapped name matches nothing, so its count is 0.
  for (const auto& m : handed) n += name && m.eventName == std::string(*name);
  return n;
}

// Returns a copy made under the lock, so a caller can loop over it while other threads go on
// logging.
std::vector<std::string> ClientScene::lines() const {
  std::lock_guard guard(lines_lock_);
  return lines_;
}

int ClientScene::lines_containing(const std::string& part) const {
  std::lock_guard guard(lines_lock_);
  int n = 0;
  // Counts lines, not occurrences: a line that holds the text twice adds one.
  for (const auto& l : lines_) n += l.find(part) != std::string::npos;
  return n;
}

}  // namespace test_support
