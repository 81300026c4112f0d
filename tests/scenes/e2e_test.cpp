// The whole client, headless on the manual clock, with its real REST and WebSocket stacks
// against the reference server on loopback: from the splash to the lobby controller holding
// the server's lobby, its countdown running and the player watching it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/text_input.hpp"
#include "scenes/network_services.hpp"
#include "scenes/scenes.hpp"
#include "network/monitoring/monitoring.hpp"
#include "lobby/lobby_countdown.hpp"
#include "lobby/lobby_handler.hpp"
#include "session/dev_tools.hpp"
#include "session/game_status_so.hpp"
#include "session/native_communications_handler.hpp"
#include "session/session_keys.hpp"
#include "scenes/shell_fixture.hpp"
#include "core/ui/loading_indicator.hpp"

namespace {

using namespace Varnelo::Utils;
using Varnelo::BattleRoyal::LobbyCountdown;
using Varnelo::BattleRoyal::LobbyHandler;

// Plays the client from the splash to the lobby against a server process that each test owns. A
// test asks the server for a session record, Start stores it in the preferences and loads
// SplashLite, and RunUntil steps frames until a condition holds, mostly LobbyDataShown. The checks
// then read the client's shared state, its preferences, the captured console or the server's own
// database. Start has to come after SetUp, which launches the server and registers the scenes.
class EndToEndTest : public test_support::ShellTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and gtest then leaves out the test body, so server_ is not
    // used while it is still null.
    if (!test_support::ServerProcess::available()) GTEST_SKIP() << "no reference server in this build";
    server_ = std::make_unique<test_support::ServerProcess>();
    Varnelo::Scenes::RegisterScenes(h_.engine(), {Varnelo::Scenes::NetworkServices()});
  }
  void Start(const std::string& record) {
    // Stored before the load, so the record is already in the preferences when the splash starts.
    prefs().set_string(SessionKeys::UserData, record);
    h_.engine().load_scene("SplashLite");
  }
  // Frames of the manual clock, each given a moment of real time for the network threads.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    return h_.run_until(
        [&] {
          // The manual clock does not wait for real work; without this pause the time limit could
          // run out in a burst of frames before a loopback reply arrives.
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          return done();
        },
        seconds);
  }
  // Null outside the Lobby scene, so a condition polled during the splash must test the result;
  // the tests use it directly only once LobbyDataShown has held.
  LobbyHandler* Lobby() { return scene() == "Lobby" ? h_.engine().find_object_of_type<LobbyHandler>() : nullptr; }
  // The controller took the server's lobby: it counts down to its start and watches it.
  bool LobbyDataShown() {
    auto* lobby = Lobby();
    // The order matters: each pointer is tested before it is followed, since this is polled from
    // the first frame, when there is no lobby yet.
    return lobby && lobby->CurrentLobby() && lobby->lobbyCountdown && lobby->lobbyCountdown->IsRunning() &&
           GameStatusSO::Shared().CurrentSocketState == SocketState::CONNECTED;
  }
  engine::Node* Panel() { return h_.engine().find("SplashCanvas/UsernamePanel"); }

  std::unique_ptr<test_support::ServerProcess> server_;
};

TEST_F(EndToEndTest, ReturningUserReachesLobbyData) {
  // Called for its effect on the server, with the record dropped; the second call for the same
  // name then returns the record of a member who already exists.
  server_->session("returning");  // the member exists before this run
  Start(server_->session("returning"));
  ASSERT_TRUE(RunUntil([&] { return LobbyDataShown(); }, 30)) << "scene " << scene();
  EXPECT_EQ(UniversalConstants::PlayerName(), "returning");
  const auto* lobby = Lobby()->CurrentLobby();
  EXPECT_FALSE(lobby->lobbyId.empty());
  EXPECT_GE(lobby->minimumPlayerCount, 1);
  EXPECT_EQ(LobbyHandler::CurrentPlayerCount, lobby->playerCount);
  EXPECT_LT(LobbyCountdown::AbsoluteTimeRemainingSeconds, 24 * 3600) << "a countdown to the lobby's start";
  EXPECT_EQ(GameStatusSO::Shared().CurrentGameState, GameState::NONE) << "watching, not joined";
  EXPECT_EQ(UniversalConstants::CurrentScreen, Screens::LobbyScreen);
  // The lobby sends its own requests too; the introduction goes once on the one connection.
  EXPECT_EQ(console_.Count("\"eventName\":\"PLAYER_DETAILS\""), 1) << "PLAYER_DETAILS once on the one connection";
  // The search is for the message's JSON text in the console, so it depends on sent messages being
  // logged in compact form, with no space after the colon.
  EXPECT_TRUE(console_.Contains("\"eventName\":\"WATCH_LOBBY\""));
}

TEST_F(EndToEndTest, GuestReachesLobbyData) {
  Start(server_->session("guest1", {"--guest"}));
  ASSERT_TRUE(RunUntil([&] { return LobbyDataShown(); }, 30)) << "scene " << scene();
  EXPECT_TRUE(UniversalConstants::IsGuest());
}

TEST_F(EndToEndTest, NewUserPicksANameOnThePanelATakenOneIsRefused) {
  // Claims the name on the server first, so that the new user's first choice below collides with
  // it.
  server_->session("taken");
  Start(server_->session("DefMaxNew", {"--new-user"}));
  // The panel's node can be found while it is still inactive, so both its existence and its active
  // flag are awaited.
  ASSERT_TRUE(RunUntil([&] { return Panel() && Panel()->active_self(); }, 10));
  auto* tools = Panel()->get_component<DevTools>();
  ASSERT_TRUE(tools && tools->_if_UserName);

  tools->_if_UserName->set_text("taken");
  tools->OnClickConfirm();
  auto* logo = LoadingIndicatorLogo::Instance();
  // Being shown is not enough, as the indicator may carry another message; only the text tells
  // that the name was refused.
  ASSERT_TRUE(RunUntil([&] { return logo->IsShowing() && logo->_txt_message->text == DevTools::kTakenMessage; }, 10));
  EXPECT_EQ(scene(), "Splash");
  // A refused name must leave nothing in the preferences, where the name is kept under a key made
  // from the player id.
  EXPECT_FALSE(prefs().has_key(SessionKeys::LocalUserName(UniversalConstants::PlayerId())));

  // The scene is still Splash, so the same panel and its tools pointer serve for the second try.
  tools->_if_UserName->set_text("freshname");
  tools->OnClickConfirm();
  ASSERT_TRUE(RunUntil([&] { return LobbyDataShown(); }, 30)) << "scene " << scene();
  EXPECT_EQ(prefs().get_string(SessionKeys::LocalUserName(UniversalConstants::PlayerId())), "freshname");
  EXPECT_EQ(UniversalConstants::PlayerName(), "freshname");
}

}  // namespace

namespace {

TEST_F(EndToEndTest, TheRecordsTokenNeverReachesTheConsole) {
  const std::string record = server_->session("secretive");
  const auto at = record.find("\"token\"");
  ASSERT_NE(at, std::string::npos);
  // Cuts the value out by its quotes: in "token":"abc" the colon is at 7 and the opening quote at
  // 8, so open is 9, and the closing quote at 12 gives a length of 3.
  const auto open = record.find('"', record.find(':', at) + 1) + 1;
  const std::string token = record.substr(open, record.find('"', open) - open);
  // An empty or very short token could turn up in the console by chance, which would make the
  // search below meaningless.
  ASSERT_GT(token.size(), 8u);
  Start(record);
  ASSERT_TRUE(RunUntil([&] { return LobbyDataShown(); }, 30));
  // Shows that the console did capture the handling of the record; without it, a missing token
  // could just mean an empty capture.
  EXPECT_TRUE(console_.Contains("Setting Value from Native"));
  EXPECT_FALSE(console_.Contains(token));
}

}  // namespace

namespace {

// The scenes of the records the server has stored from monitoring uploads.
std::vector<std::string> UploadedScenes(const std::filesystem::path& data) {
  // Stays empty if the database cannot be opened or the table is not there yet, so a polling
  // caller simply asks again.
  std::vector<std::string> scenes;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((data / "varnelo-server.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // The server may be writing at the same moment; this waits up to 2 seconds for its lock
    // instead of failing at once.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT record FROM monitoring", -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        // With exceptions turned off, bad JSON gives a discarded value, which is not an object and
        // is passed over.
        const auto record = nlohmann::json::parse(text ? text : "", nullptr, false);
        if (record.is_object() && record["metaData"].is_object())
          scenes.push_back(record["metaData"].value("scene", std::string()));
      }
    }
    // Also reached when the prepare failed: stmt is then null, and finalizing null does nothing.
    sqlite3_finalize(stmt);
  }
  // Outside the if because SQLite usually hands back a handle even when opening fails, and that
  // handle has to be closed too.
  sqlite3_close(db);
  return scenes;
}

TEST_F(EndToEndTest, WithUploadOnTheSplashLinesReachTheServer) {
  auto record = nlohmann::json::parse(server_->session("uploader"));
  // The two flags are changed in the record itself, before Start, so the splash already runs with
  // logging and upload on.
  record["isLoggingEnabled"] = 1;
  record["sendLogsToServer"] = 1;
  Start(record.dump());
  ASSERT_TRUE(RunUntil([&] { return LobbyDataShown(); }, 30)) << "scene " << scene();
  auto has_splash = [&] {
    const auto scenes = UploadedScenes(server_->data_folder());
    return std::find(scenes.begin(), scenes.end(), "Splash") != scenes.end();
  };
  // The lobby uploads the full batches; the splash's lines are in the first of them.
  ASSERT_TRUE(RunUntil(
      [&] {
        auto* monitoring = Varnelo::Network::Monitoring::Instance();
        // This runs on every poll, so a new push starts only when none is under way.
        if (monitoring && !monitoring->IsPushing()) monitoring->PushRecords();
        return has_splash();
      },
      30));
}

}  // namespace
