// Every endpoint operation against the reference server, and its failure paths: the server
// down, an answer that is not JSON, an error envelope with and without display.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/json/my_serializer.hpp"
#include "support/fake_http.hpp"
#include "network/api/rest_fixture.hpp"
#include "session/game_status_so.hpp"
#include "session/universal_constants.hpp"

namespace test_support {
namespace {

using namespace Varnelo::Network;
using Varnelo::Utils::GameStatusSO;
using Varnelo::Utils::UniversalConstants;

// Runs the APIHandler operations and turns each callback into a short text, so that many outcomes
// can be compared with one expected list. Each test signs in an identity that points at the
// reference server or at a FakeHttp, starts operations, pumps frames until the callbacks have
// come, and then looks at the texts, the requests and the dialogs and toasts shown. The common
// failure paths are rows of one table, which FailureTest runs through for each kind of bad answer;
// the special rules have tests of their own. Signing in matters because an operation sends nothing
// before there is an identity.
struct RestHandlerTest : RestFixture {};

// The steps build on each other: the categories supply the ids for the rest, the lobby round needs
// a joined lobby, and leaving the account comes last because it ends the session.
TEST_F(RestHandlerTest, EveryOperationSucceedsOnTheServer) {
  if (!test_support::ServerProcess::available()) GTEST_SKIP() << "no server in this build";
  test_support::ServerProcess server;
  const std::string record = server.session("alice");
  SignIn(record);
  const auto player = UniversalConstants::PlayerId();
  std::vector<std::string> done;
  // Each callback adds one text, so the size of the list tells how many operations have answered.
  auto mark = [&](std::string what) { done.push_back(std::move(what)); };

  std::optional<CategoryPOJO> categories;
  api->GetCategories("en", [&](bool ok, std::optional<CategoryPOJO> c, int code) {
    // The value is moved out first, so the text must be made from categories and no longer from c.
    categories = std::move(c);
    mark("categories " + Args(ok, categories, code));
  });
  ASSERT_TRUE(Pump([&] { return !done.empty(); }));
  // The text reads as success, then + or - for a value present or missing, then the extra
  // arguments: here 1, a value and status 200.
  ASSERT_EQ(done.back(), "categories 1,+,200");
  ASSERT_FALSE(categories->categories.empty());
  // sub and tag refer into categories, which must stay unchanged until the last use of them below.
  const auto& sub = categories->categories[0].subCategories.at(0);
  const auto& tag = sub.parentTags.at(0);

  // The word after the arguments is added only if the answer has real content, so an empty but
  // successful answer would not match the expected list.
  api->GetRules("en", true, [&](bool ok, auto r) { mark("rules " + Args(ok, r) + (r && !r->top.empty() ? " text" : "")); });
  api->GetAlltypebalance([&](bool ok, auto b) { mark("balance " + Args(ok, b)); });
  api->GetFallBackImage([&](bool ok, auto f) { mark("fallback " + Args(ok, f)); });
  api->GetToolsInfo([&](bool ok, auto t, bool x) { mark("tools " + Args(ok, t, x) + (t && t->tools ? " slots" : "")); });
  // A new member has nothing cooling down, so the server refuses the refresh.
  api->RefreshAllTools([&](bool ok, auto t, bool x) { mark("refresh " + Args(ok, t, x)); });
  api->GetLanguageList([&](bool ok, auto l) { mark("languages " + Args(ok, l) + (l && l->is_array() ? " list" : "")); });
  api->GetLanguageData("en", [&](bool ok, auto t) { mark("table " + Args(ok, t) + (t && !t->empty() ? " keys" : "")); });
  api->UpdateUsername("alice2", [&](bool ok) { mark("rename " + Args(ok)); });
  api->LoadCountdownImage(tag.id, sub.subCategoryId,
                          [&](bool ok, auto c) { mark("countdown " + Args(ok, c) + (c && c->images.size() == 1 ? " one" : "")); });
  api->PushMonitoringData({R"({"lobbyId":"","memberId":1})"}, [&](bool ok) { mark("monitoring " + Args(ok)); });
  // These two downloads take no callback; their end is seen in the sizes of CategoryImages and
  // SubCatIcons.
  api->LoadCategoryImages(sub.subCategoryId, sub.image);
  api->LoadSubCatIcons(tag.id, tag.icon.empty() ? tag.image : tag.icon);
  engine::TexturePtr icon;
  // A known id gives true even while its picture is still null, so callers must check both. This
  // has to be asked before the next pump, which may finish the download.
  EXPECT_TRUE(api->TryGetClubIcons(tag.id, &icon));
  EXPECT_FALSE(icon) << "no picture while its download runs";
  // An id that was never loaded gives false.
  EXPECT_FALSE(api->TryGetClubIcons(-5, &icon));

  // Eleven texts are the categories from above plus the ten operations started since.
  ASSERT_TRUE(Pump([&] { return done.size() == 11 && api->CategoryImages().size() == 1 && api->SubCatIcons().size() == 1; }))
      << ::testing::PrintToString(done);
  // The operations run side by side and may end in any order, so the texts are sorted before they
  // are compared.
  std::sort(done.begin(), done.end());
  EXPECT_EQ(done, (std::vector<std::string>{"balance 1,+", "categories 1,+,200", "countdown 1,+ one", "fallback 1,+",
                                             "languages 1,+ list", "monitoring 1", "refresh 0,-,0", "rename 1",
                                             "rules 1,+ text", "table 1,+ keys", "tools 1,+,0 slots"}));
  EXPECT_TRUE(api->TryGetClubIcons(tag.id, &icon));
  EXPECT_TRUE(icon && icon->width > 0);

  // The lobby round: join, state, pictures, change of category, exit.
  const std::string lobbyId = OpenLobbyId(record);
  // An empty id would mean that the server has no open lobby to join.
  ASSERT_FALSE(lobbyId.empty());
  done.clear();
  std::optional<LobbyDataPOJO> joined;
  api->JoinLobby(tag.id, sub.subCategoryId, player, "alice2", lobbyId, "en", [&](bool ok, auto data, bool already) {
    joined = data;
    mark("join " + Args(ok, data, already));
  });
  ASSERT_TRUE(Pump([&] { return done.size() == 1; }));
  EXPECT_EQ(done[0], "join 1,+,0");
  EXPECT_EQ(joined->lobbyId, lobbyId);
  // The test sets the shared status itself, before GetGameplayImages, which is given no lobby in
  // its call.
  GameStatusSO::Shared().LobbyId = lobbyId;
  std::optional<std::string> state;
  api->GetPlayerState(lobbyId, [&](bool ok, auto s) { state = s; mark("state " + Args(ok, s)); });
  api->GetGameplayImages([&](bool ok, auto g) { mark("pictures " + Args(ok, g)); });
  ASSERT_TRUE(Pump([&] { return done.size() == 3; }));
  EXPECT_EQ(state, "INLOBBY");
  // The last tag of the last category is the one furthest from the first, which was joined, so it
  // is a different one as soon as the server offers more than one.
  const auto& other = categories->categories.back().subCategories.back().parentTags.back();
  api->ChangeCategory(other.id, lobbyId, player, [&](bool ok) { mark("change " + Args(ok)); });
  ASSERT_TRUE(Pump([&] { return done.size() == 4; }));
  // The 20 is the time left for the request in seconds; with 0 nothing would be sent.
  api->ExitLobby(lobbyId, player, [&](bool ok) { mark("exit " + Args(ok)); }, 20);
  ASSERT_TRUE(Pump([&] { return done.size() == 5; }));
  EXPECT_EQ(done, (std::vector<std::string>{"join 1,+,0", "state 1,+", "pictures 1,+", "change 1", "exit 1"}));

  // Leaving the account: log-out, and deletion for another member.
  done.clear();
  api->LogoutUser([&](bool ok, auto r) { mark("logout " + Args(ok, r)); });
  ASSERT_TRUE(Pump([&] { return done.size() == 1; }));
  EXPECT_EQ(done[0], "logout 1,+");
  // The first member has just logged out, so the deletion is tried with a second one and a new
  // handler.
  SignIn(server.session("bob"));
  FreshHandler();
  api->DeleteUserAccount([&](bool ok, auto r2) { mark("delete " + Args(ok, r2)); });
  // The list was not cleared after the log-out, so the deletion is the second entry.
  ASSERT_TRUE(Pump([&] { return done.size() == 2; }));
  EXPECT_EQ(done[1], "delete 1,+");
  // This covers the whole run, the refused refresh of the tools included.
  EXPECT_TRUE(dialogs.empty()) << ::testing::PrintToString(dialogs);
}

TEST_F(RestHandlerTest, ServerErrorEnvelopesShowTheirMessageOnlyWhenAsked) {
  if (!test_support::ServerProcess::available()) GTEST_SKIP() << "no server in this build";
  test_support::ServerProcess server;
  SignIn(server.session("carol"));
  std::vector<std::string> done;
  // An unknown category: 404 with display true.
  api->JoinLobby(-77, -1, UniversalConstants::PlayerId(), "carol", "no-such-lobby", "en",
                 [&](bool ok, auto d, bool already) { done.push_back("join " + Args(ok, d, already)); });
  ASSERT_TRUE(Pump([&] { return done.size() == 1; }));
  // The text is the server's own message, not one of the handler's.
  EXPECT_EQ(dialogs, (std::vector<std::string>{"Unknown category."}));
  // An unknown lobby's state: 404 with display false, so nothing is shown.
  api->GetPlayerState("no-such-lobby", [&](bool ok, auto s) { done.push_back("state " + Args(ok, s)); });
  ASSERT_TRUE(Pump([&] { return done.size() == 2; }));
  EXPECT_EQ(done, (std::vector<std::string>{"join 0,-,0", "state 0,-"}));
  // The dialogs were not cleared in between, so a count of 1 means that the second failure added
  // none.
  EXPECT_EQ(dialogs.size(), 1u);
}

// ---- every operation's failure paths, on one table

enum class Shown { Nothing, Dialog, Toast };

// One operation with its expected outcome for each kind of failure. The texts are plain C strings,
// and an empty one means that nothing is expected, so they must not be null.
struct FailureRow {
  const char* name;
  // Callbacks differ in their arguments from one operation to the next; each row's function hides
  // that by reporting them as one text.
  std::function<void(APIHandler&, std::function<void(std::string)>)> start;
  Shown channel;
  const char* noAnswerText;    // shown when no answer came (empty: nothing)
  const char* noAnswerArgs;    // the callback's arguments then (empty: not called)
  const char* displayArgs;     // success false with display true
  const char* hiddenArgs;      // success false with display false
  bool displayShows = true;    // whether a display:true message is shown
};

// Builds the table. Each callback holds its own copy of r, because the answer comes long after
// start has returned.
std::vector<FailureRow> FailureRows() {
  using R = std::function<void(std::string)>;
  // Some rows stand out. GetCategories reports 404 for a displayed error and 400 for a hidden one
  // although the fake sends status 400 for both, so that number is not simply the HTTP status.
  // PushMonitoringData does not call back at all without an answer. LoadCountdownImage stays
  // silent without an answer but shows a displayed message.
  return {
      {"JoinLobby", [](APIHandler& a, R r) { a.JoinLobby(1, 2, 3, "u", "L", "en", [r](bool ok, auto d, bool x) { r(Args(ok, d, x)); }); },
       Shown::Dialog, "Unable to join lobby. Please try again!\n(KRT-001)", "0,-,0", "0,-,0", "0,-,0"},
      {"LoadCountdownImage", [](APIHandler& a, R r) { a.LoadCountdownImage(1, 2, [r](bool ok, auto d) { r(Args(ok, d)); }); },
       Shown::Dialog, "", "0,-", "0,-", "0,-"},
      {"ChangeCategory", [](APIHandler& a, R r) { a.ChangeCategory(1, "L", 3, [r](bool ok) { r(Args(ok)); }); },
       Shown::Dialog, "Unable to change category. Please try again!", "0", "0", "0"},
      {"ExitLobby", [](APIHandler& a, R r) { a.ExitLobby("L", 3, [r](bool ok) { r(Args(ok)); }, 20); },
       Shown::Dialog, "Unable to Exit lobby. Please try again!\n(KRT-002)", "0", "0", "0"},
      {"GetCategories", [](APIHandler& a, R r) { a.GetCategories("en", [r](bool ok, auto d, int c) { r(Args(ok, d, c)); }); },
       Shown::Dialog, "", "0,-,400", "0,-,404", "0,-,400"},
      {"GetPlayerState", [](APIHandler& a, R r) { a.GetPlayerState("L", [r](bool ok, auto d) { r(Args(ok, d)); }); },
       Shown::Dialog, "Something went wrong. Player state error.", "0,-", "0,-", "0,-"},
      {"UpdateUsername", [](APIHandler& a, R r) { a.UpdateUsername("n", [r](bool ok) { r(Args(ok)); }); },
       Shown::Dialog, "Something went wrong. Please try again.\n(KRT-003)", "0", "0", "0"},
      {"GetRules from the button", [](APIHandler& a, R r) { a.GetRules("en", true, [r](bool ok, auto d) { r(Args(ok, d)); }); },
       Shown::Toast, "Something went wrong. (KRT-005)", "0,-", "0,-", "0,-"},
      {"GetRules in the background", [](APIHandler& a, R r) { a.GetRules("en", false, [r](bool ok, auto d) { r(Args(ok, d)); }); },
       Shown::Nothing, "", "0,-", "0,-", "0,-", false},
      {"GetGameplayImages", [](APIHandler& a, R r) { a.GetGameplayImages([r](bool ok, auto d) { r(Args(ok, d)); }); },
       Shown::Toast, "Something went wrong. Unable to fetch gameplay images.\n(KRT-006)", "0,-", "0,-", "0,-"},
      {"GetAlltypebalance", [](APIHandler& a, R r) { a.GetAlltypebalance([r](bool ok, auto d) { r(Args(ok, d)); }); },
       Shown::Toast, "Something went wrong. (KRT-007)", "0,-", "0,-", "0,-"},
      {"GetFallBackImage", [](APIHandler& a, R r) { a.GetFallBackImage([r](bool ok, auto d) { r(Args(ok, d)); }); },
       Shown::Toast, "Something went wrong. (KRT-008)", "0,-", "0,-", "0,-"},
      {"PushMonitoringData", [](APIHandler& a, R r) { a.PushMonitoringData({"{}"}, [r](bool ok) { r(Args(ok)); }); },
       Shown::Nothing, "", "", "0", "0", false},
      {"GetLanguageData", [](APIHandler& a, R r) { a.GetLanguageData("fr", [r](bool ok, auto d) { r(Args(ok, d)); }); },
       Shown::Nothing, "", "0,-", "0,-", "0,-", false},
      {"GetLanguageList", [](APIHandler& a, R r) { a.GetLanguageList([r](bool ok, auto d) { r(Args(ok, d)); }); },
       Shown::Nothing, "", "0,-", "0,-", "0,-", false},
      {"GetToolsInfo", [](APIHandler& a, R r) { a.GetToolsInfo([r](bool ok, auto d, bool x) { r(Args(ok, d, x)); }); },
       Shown::Toast, "Something went wrong. \n(KRT-009)", "0,-,0", "0,-,0", "0,-,0"},
      {"RefreshAllTools", [](APIHandler& a, R r) { a.RefreshAllTools([r](bool ok, auto d, bool x) { r(Args(ok, d, x)); }); },
       Shown::Toast, "Unable to refresh tools! Please try again.\n(KRT-011)", "0,-,0", "0,-,0", "0,-,0"},
      {"LogoutUser", [](APIHandler& a, R r) { a.LogoutUser([r](bool ok, auto d) { r(Args(ok, d)); }); },
       Shown::Toast, "Something went wrong. Please try again.\n(KRT-012)", "0,-", "0,-", "0,-"},
      {"DeleteUserAccount", [](APIHandler& a, R r) { a.DeleteUserAccount([r](bool ok, auto d) { r(Args(ok, d)); }); },
       Shown::Toast, "Something went wrong. Please try again.\n(KRT-013)", "0,-", "0,-", "0,-"},
  };
}

// The first two leave the handler without a readable answer and share one set of expectations; the
// last two are envelopes that differ only in display.
enum class Answer { ServerDown, NotJson, DisplayedError, HiddenError };

// RestFixture already brings the gtest test class, so only the parameter interface is added.
struct FailureTest : RestFixture, ::testing::WithParamInterface<Answer> {};

// Runs the whole table in one test per kind of answer, with the same handler throughout, so
// everything a row leaves behind has to be cleared before the next.
TEST_P(FailureTest, EveryOperationFailsAsItsTableSays) {
  const Answer answer = GetParam();
  // Stays empty for ServerDown, where nothing may be listening.
  std::optional<FakeHttp> fake;
  std::string base;
  if (answer == Answer::ServerDown) {
    // Nobody listens on this port, so the connection itself fails.
    base = "http://127.0.0.1:" + std::to_string(test_support::closed_port()) + "/";
  } else {
    fake.emplace([answer](const FakeRequest&) {
      if (answer == Answer::NotJson) return FakeReply{200, "<html>busy</html>", "text/html"};
      return FakeReply{400, answer == Answer::DisplayedError ? R"({"success":false,"message":"m","display":true})"
                                                             : R"({"success":false,"message":"m","display":false})"};
    });
    base = fake->base();
  }
  // The identity carries the server's address, so base must be settled before this.
  SignIn(IdentityFor(base));
  const bool noAnswer = answer == Answer::ServerDown || answer == Answer::NotJson;
  for (const auto& row : FailureRows()) {
    SCOPED_TRACE(row.name);
    dialogs.clear();
    toasts.clear();
    // Gives the loading logo reason 3 before each operation, so that the check on ExitLobby below
    // has something to see released.
    Varnelo::Utils::LoadingIndicatorLogo::Show(3);
    std::vector<std::string> calls;
    std::string lastToast;
    row.start(*api, [&](std::string args) {
      calls.push_back(std::move(args));
      // The toast is read inside the callback, while it is still up, so an operation has to show
      // its toast before it calls back. Without a callback this stays empty.
      lastToast = ToastText();
    });
    // For example, GetCategories expects "0,-,400" with the server down, "0,-,404" for a displayed
    // error and "0,-,400" for a hidden one.
    const char* expectArgs = noAnswer ? row.noAnswerArgs : answer == Answer::DisplayedError ? row.displayArgs : row.hiddenArgs;
    if (*expectArgs) {
      ASSERT_TRUE(Pump([&] { return !calls.empty(); }));
    } else {
      // There is no event to wait for when no callback is expected, so a longer stretch of frames
      // has to show that none comes.
      Settle(60);
    }
    // A few frames more would reveal a second call, which the exact comparison below then reports.
    Settle(5);
    EXPECT_EQ(calls, *expectArgs ? std::vector<std::string>{expectArgs} : std::vector<std::string>{});
    // A displayed error shows the server's "m" unless the row says otherwise, as for GetRules in
    // the background; a hidden error shows nothing on any row.
    std::string expectShown = noAnswer ? row.noAnswerText
                              : answer == Answer::DisplayedError && row.displayShows ? "m" : "";
    // Rows with Shown::Nothing are read from the toast as well, and the check below makes sure
    // that they opened no dialog either.
    const std::string shown = row.channel == Shown::Dialog ? (dialogs.empty() ? "" : dialogs.back()) : lastToast;
    EXPECT_EQ(shown, expectShown);
    if (row.channel != Shown::Dialog) {
      EXPECT_TRUE(dialogs.empty());
    }
    if (std::string(row.name) == "ExitLobby") {
      EXPECT_EQ(std::count(logo->indexes.begin(), logo->indexes.end(), 3), 0) << "the exit releases its reason";
    }
    // The other operations leave reason 3 in place, so it is taken away here.
    Varnelo::Utils::LoadingIndicatorLogo::Hide(3);
    h.advance(3.5);  // the toast is gone before the next row
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, FailureTest,
                         ::testing::Values(Answer::ServerDown, Answer::NotJson, Answer::DisplayedError, Answer::HiddenError),
                         [](const auto& param_info) {
                           // gtest builds the test names from these texts, so each must be unique
                           // and made of letters, digits or underscores.
                           switch (param_info.param) {
                             case Answer::ServerDown: return std::string("ServerDown");
                             case Answer::NotJson: return std::string("NotJson");
                             case Answer::DisplayedError: return std::string("DisplayedError");
                             case Answer::HiddenError: return std::string("HiddenError");
                           }
                           // Not reached for the four values listed above; it gives the function a
                           // return on every path.
                           return std::string();
                         });

// ---- the special rules of single operations

TEST_F(RestHandlerTest, AlreadyJoinedShowsTheMessageEvenWithoutDisplay) {
  // The envelope says display false, which on any other message would keep it hidden; JoinLobby
  // makes an exception for this one.
  FakeHttp fake([](const FakeRequest&) {
    return FakeReply{400, R"({"success":false,"message":"User already joined this lobby.","display":false})"};
  });
  SignIn(IdentityFor(fake.base()));
  std::string got;
  api->JoinLobby(5, 6, 7, "u", "L1", "en", [&](bool ok, auto d, bool already) { got = Args(ok, d, already); });
  ASSERT_TRUE(Pump([&] { return !got.empty(); }));
  // The last 1 is the flag that tells the caller the player is already in the lobby.
  EXPECT_EQ(got, "0,-,1");
  EXPECT_EQ(dialogs, (std::vector<std::string>{"User already joined this lobby."}));
  // ordered_json keeps the members in the order they were sent, so the comparison covers their
  // order too.
  auto body = nlohmann::ordered_json::parse(fake.requests().at(0).body);
  EXPECT_EQ(body.dump(), R"({"objectId":5,"subCategoryId":6,"memberId":7,"uName":"u","lobbyId":"L1","lang":"en"})");
}

TEST_F(RestHandlerTest, CountdownPictureIsAskedTwiceWithoutAnAnswerThenCountsAfresh) {
  // A 502 with plain text counts as no answer, which is what leads to the second try.
  FakeHttp fake([](const FakeRequest&) { return FakeReply{502, "bad gateway", "text/plain"}; });
  SignIn(IdentityFor(fake.base()));
  std::vector<std::string> calls;
  api->LoadCountdownImage(11, 12, [&](bool ok, auto d) { calls.push_back(Args(ok, d)); });
  ASSERT_TRUE(Pump([&] { return calls.size() == 1; }));
  // Gives a third request or a second callback time to show up before the counts are checked.
  Settle();
  EXPECT_EQ(calls, (std::vector<std::string>{"0,-"}));
  // Two requests but one callback: the first failure is not reported to the caller.
  ASSERT_EQ(fake.requests().size(), 2u);
  EXPECT_EQ(fake.requests()[0].target, "/api/images/countdown-image-by-tag?tagId=11&subCategoryId=12");
  api->LoadCountdownImage(11, 12, [&](bool ok, auto d) { calls.push_back(Args(ok, d)); });
  ASSERT_TRUE(Pump([&] { return calls.size() == 2; }));
  // Two from the first call and two from the second; a count carried over would have left fewer.
  EXPECT_EQ(fake.requests().size(), 4u) << "the next call starts with a fresh count";
}

TEST_F(RestHandlerTest, PictureFailuresStayQuietOnceTheGameStarts) {
  FakeHttp fake([](const FakeRequest&) { return FakeReply{400, R"({"success":false,"message":"m","display":true})"}; });
  SignIn(IdentityFor(fake.base()));
  // By the failure table, each of the three operations below would show "m" for this answer before
  // the game starts, two as a toast and one as a dialog.
  UniversalConstants::IsGameStart = true;
  int calls = 0;
  api->GetGameplayImages([&](bool, auto) { ++calls; });
  api->GetFallBackImage([&](bool, auto) { ++calls; });
  api->LoadCountdownImage(1, 2, [&](bool, auto) { ++calls; });
  // Only the display is held back; the callers still get their answers.
  ASSERT_TRUE(Pump([&] { return calls == 3; }));
  EXPECT_EQ(ToastText(), "");
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(RestHandlerTest, ExitWithNoTimeLeftSendsNothing) {
  FakeHttp fake([](const FakeRequest&) { return FakeReply{200, R"({"success":true,"message":"","data":null,"display":false})"}; });
  SignIn(IdentityFor(fake.base()));
  std::vector<std::string> calls;
  // The lobby's remaining seconds minus 3: 3 s before the start leaves 0.
  api->ExitLobby("L", 9, [&](bool ok) { calls.push_back(Args(ok)); }, 0);
  ASSERT_TRUE(Pump([&] { return calls.size() == 1; }));
  EXPECT_EQ(calls[0], "0");
  // The player sees the same text as when the server gives no answer.
  EXPECT_EQ(dialogs, (std::vector<std::string>{"Unable to Exit lobby. Please try again!\n(KRT-002)"}));
  EXPECT_TRUE(fake.requests().empty());
  // One second is the smallest whole time for which the request goes out.
  api->ExitLobby("L", 9, [&](bool ok) { calls.push_back(Args(ok)); }, 1);
  ASSERT_TRUE(Pump([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls[1], "1");
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].method, "PATCH");
  // The time left only steers the sending and is not part of the body.
  EXPECT_EQ(fake.requests()[0].body, R"({"lobbyId":"L","memberId":9})");
}

TEST_F(RestHandlerTest, OperationsWaitForTheIdentity) {
  FakeHttp fake([](const FakeRequest&) { return FakeReply{200, R"({"success":true,"data":{"top":"t","bottom":"b"}})"}; });
  std::string got;
  // Asked before anyone has signed in, so the operation has to keep its arguments until there is
  // an identity.
  api->GetRules("de", false, [&](bool ok, auto r) { got = Args(ok, r) + (r ? r->top : ""); });
  // A full second of frames passes without a request or a callback, so the operation waits and
  // does not fail.
  h.advance(1.0);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(fake.requests().empty());
  SignIn(IdentityFor(fake.base()));
  ASSERT_TRUE(Pump([&] { return !got.empty(); }));
  // The text is the arguments "1,+" followed by the t from top.
  EXPECT_EQ(got, "1,+t");
  // The language given before the sign-in is still the one sent.
  EXPECT_EQ(fake.requests()[0].target, "/game-rule?lang=de");
}

}  // namespace
}  // namespace test_support

namespace test_support {
namespace {

// A reply belongs to the component that asked: once that component is destroyed, the reply is
// dropped uncalled (the lobby scene gone while a slow tools request runs), while what the
// operation shows on a failure is still shown.
TEST_F(RestHandlerTest, RepliesWhoseOwnerIsGoneAreDropped) {
  FakeHttp fake([](const FakeRequest& r) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // answered after the owner went
    if (r.target.find("exit") != std::string::npos)
      return FakeReply{400, R"({"success":false,"message":"cannot leave","display":true})"};
    return FakeReply{200, R"({"success":true,"message":"","data":null,"display":false})"};
  });
  SignIn(IdentityFor(fake.base()));
  // Plain components serve as owners: one outlives the requests, the other is destroyed while they
  // run.
  auto* kept = h.engine().create_node("Kept")->add_component<engine::Component>();
  auto* gone = h.engine().create_node("Gone")->add_component<engine::Component>();
  std::vector<std::string> calls;
  // A dropped reply never calls back, so the end of the work has to be read from the task handles.
  std::vector<engine::TaskHandle> running;
  running.push_back(api->GetToolsInfo(gone, [&](bool, auto, bool) { calls.push_back("tools gone"); }));
  running.push_back(api->GetToolsInfo(kept, [&](bool, auto, bool) { calls.push_back("tools kept"); }));
  running.push_back(api->ExitLobby(
      gone, "L", 9, [&](bool) { calls.push_back("exit gone"); }, 10));
  running.push_back(api->GetTextureFromUrl(gone, fake.base() + "p.png",
                                           [&](engine::TexturePtr) { calls.push_back("picture gone"); }));
  running.push_back(api->ChangeCategory(kept, 1, "L", 9, [&](bool ok) { calls.push_back("change kept " + Args(ok)); }));
  // All five operations have been started but not answered yet, as the server holds each reply
  // back for 100 ms.
  gone->node().destroy();
  ASSERT_TRUE(Pump([&] {
    return std::none_of(running.begin(), running.end(), [](const engine::TaskHandle& t) { return t.running(); });
  }));
  // The order in which the two remaining replies arrive is not fixed.
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"change kept 1", "tools kept"}));
  // Destroying the owner drops only the reply: its three requests still reach the server, together
  // with the two of the kept one.
  EXPECT_EQ(fake.requests().size(), 5u);
  EXPECT_EQ(dialogs, (std::vector<std::string>{"cannot leave"})) << "the failure is shown whoever asked";
}

}  // namespace
}  // namespace test_support
