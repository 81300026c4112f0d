/*
 * Sets up the nodes a lobby test needs without loading a scene: the event hub, the server clock,
 * the API handler and the overlays, with message dialogs collected in a list. StartServer is a
 * separate step that starts a reference server and signs a member in. Settle then runs frames
 * while real time passes.
 */
#include "lobby/lobby_fixture.hpp"

#include <cstdlib>

#include "core/json/my_serializer.hpp"
#include "session/game_status_so.hpp"
#include "session/preferences.hpp"
#include "session/universal_constants.hpp"
#include "ui/overlay_builders.hpp"

namespace test_support {

using Varnelo::Utils::UniversalConstants;

namespace {
// The device identifier lands in a data folder of this program's own, never the user's.
struct DataFolderForTests {
  test_support::TempFolder folder{"varnelo-lobby-data"};
  DataFolderForTests() { setenv("VARNELO_DATA_DIR", folder.path().c_str(), 1); }
};
// A static object, so the variable is set at program start, before a fixture is built, and the
// folder lasts until the program ends.
const DataFolderForTests data_folder;
}  // namespace

LobbyFixture::LobbyFixture() {
  hub = h.engine().create_node("GameEvents")->add_component<Varnelo::Utils::GameEvents>();
  clock = h.engine().create_node("ServerTimeKeeper")->add_component<Varnelo::Utils::ServerTimeKeeper>();
  api = h.engine().create_node("APIHandler")->add_component<Varnelo::Network::APIHandler>();
  Varnelo::Utils::AddToast(h.engine());
  Varnelo::Utils::AddLoadingIndicatorLogo(h.engine());
  dialogSub = hub->OnShowMessageDialog.Add([this](const std::string& m) { dialogs.push_back(m); });
  h.step();
}

LobbyFixture::~LobbyFixture() = default;

bool LobbyFixture::StartServer(const std::string& member, std::vector<std::string> extra) {
  // Returns before server is set, so callers must check the result before they use it.
  if (!test_support::ServerProcess::available()) return false;
  server = std::make_unique<test_support::ServerProcess>(std::move(extra));
  SignIn(server->session(member));
  return true;
}

void LobbyFixture::SignIn(const std::string& sessionJson) {
  auto identity = Varnelo::Network::MySerializer::Deserialize<Varnelo::Utils::UserIdentifier>(sessionJson);
  // ASSERT_TRUE only compiles in a function returning void, which rules out this check inside
  // StartServer.
  ASSERT_TRUE(identity) << sessionJson;
  UniversalConstants::SetUserIdentifier(*identity);
}

void LobbyFixture::Settle(int frames) {
  // Each frame is followed by a short real pause, because the server answers in real time and not
  // on the manual clock.
  for (int i = 0; i < frames; ++i) {
    h.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace test_support
