/*
 * Builds the headless client that REST tests run against and drives it frame by frame. A test
 * signs in after SetUp and then calls operations on the handler. Signing in only replaces the
 * shared identity, so FreshHandler follows when a later identity has to be picked up. OpenLobbyId
 * needs no fixture: it opens its own socket, announces the player and waits for a lobby list.
 */
#include "network/api/rest_fixture.hpp"

#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/net/websocket_client.hpp"
#include "engine/ui/drawables.hpp"
#include "core/json/my_serializer.hpp"
#include "session/preferences.hpp"
#include "session/universal_constants.hpp"
#include "ui/overlay_builders.hpp"

namespace test_support {
namespace {

// The device identifier lands in a data folder of this program's own, never the user's.
struct DataFolderForTests {
  test_support::TempFolder folder{"varnelo-rest-data"};
  DataFolderForTests() { setenv("VARNELO_DATA_DIR", folder.path().c_str(), 1); }
};
const DataFolderForTests data_folder;

}  // namespace

using Varnelo::Utils::UniversalConstants;

std::string Args(bool ok) { return ok ? "1" : "0"; }

void RestFixture::SetUp() {
  hub = h.engine().create_node("GameEvents")->add_component<Varnelo::Utils::GameEvents>();
  api = h.engine().create_node("APIHandler")->add_component<Varnelo::Network::APIHandler>();
  toast = Varnelo::Utils::AddToast(h.engine());
  logo = Varnelo::Utils::AddLoadingIndicatorLogo(h.engine());
  dialogSub = hub->OnShowMessageDialog.Add([this](const std::string& m) { dialogs.push_back(m); });
  h.step();
}

void RestFixture::TearDown() { SessionScope::Clear(); }

Varnelo::Utils::UserIdentifier RestFixture::IdentityFor(const std::string& base) {
  Varnelo::Utils::UserIdentifier id;
  id.vNo = "1.0.7";
  id.token = "test-token-123456";
  id.DeviceType = "ANDROID";
  id.deviceToken = "device-token";
  id.gameReader = id.gameWriter = id.affiliateReader = id.affiliateWriter = base;
  id.playerId = 4242;
  id.userName = "tester";
  id.UUID = "uuid-1";
  return id;
}

void RestFixture::SignIn(Varnelo::Utils::UserIdentifier identity) {
  UniversalConstants::SetUserIdentifier(std::move(identity));
}

void RestFixture::SignIn(const std::string& sessionJson) {
  auto identity = Varnelo::Network::MySerializer::Deserialize<Varnelo::Utils::UserIdentifier>(sessionJson);
  ASSERT_TRUE(identity) << sessionJson;
  SignIn(*identity);
}

void RestFixture::FreshHandler() {
  // A frame runs between destroying and creating so the old node can go first; the assertion then
  // checks that Instance() names the new handler. Pointers copied from api earlier are stale after
  // this.
  api->node().destroy();
  h.step();
  api = h.engine().create_node("APIHandler")->add_component<Varnelo::Network::APIHandler>();
  ASSERT_EQ(Varnelo::Network::APIHandler::Instance(), api);
}

void RestFixture::Settle(int frames) {
  for (int i = 0; i < frames; ++i) {
    h.step();
    // Network work runs in real time, so the default 30 frames give it at least 60 ms to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string RestFixture::ToastText() const { return toast && toast->text ? toast->text->text : std::string(); }

std::string OpenLobbyId(const std::string& sessionJson) {
  auto rec = nlohmann::json::parse(sessionJson);
  test_support::Waiter waiter;
  std::string lobbyId;
  // The handlers have to exist before the client does, so on_open reaches it through this pointer,
  // which is set before connect.
  engine::WebSocketClient* self = nullptr;
  engine::WebSocketHandlers handlers;
  handlers.on_open = [&] {
    nlohmann::json details = {{"data", {{"playerId", rec["member-id"]}}}, {"metaData", nullptr},
                              {"eventName", "PLAYER_DETAILS"}, {"code", 200}};
    self->send(details.dump());
  };
  handlers.on_message = [&](const std::string& text) {
    auto msg = nlohmann::json::parse(text, nullptr, false);
    if (msg.is_discarded() || msg.value("eventName", "") != "LOBBY_DATA") return;
    auto data = msg["data"];
    // The payload may be JSON text inside a string, which needs a second parse. An empty lobby
    // list is passed over and the wait goes on.
    if (data.is_string()) data = nlohmann::json::parse(data.get<std::string>(), nullptr, false);
    if (!data.contains("lobbyData") || data["lobbyData"].empty()) return;
    waiter.update([&] { lobbyId = data["lobbyData"][0].value("lobbyId", ""); });
  };
  engine::WebSocketClient ws(handlers);
  self = &ws;
  ws.connect(rec["socketURL"].get<std::string>(), {{"token", rec["token"].get<std::string>()}});
  waiter.wait([&] { return !lobbyId.empty(); }, 10);
  std::string result;
  {
    // The id is copied under the lock because a handler may still be writing it. It is empty if
    // the wait ended without a lobby.
    std::lock_guard guard(waiter.lock());
    result = lobbyId;
  }
  return result;
}

}  // namespace test_support
