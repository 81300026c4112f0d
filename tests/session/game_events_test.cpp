/*
 * Exercises the event hub on a headless engine: raising events with and without subscribers,
 * passing arguments through, keeping a single current hub, and ending a subscription when its
 * owner goes away. The tests share a fixture that creates one hub up front, so
 * GameEvents::Current() is already set when a test body starts. Subscribers register through Add
 * and hold the returned handle, whose lifetime bounds the subscription. Nodes are removed by
 * destroy() followed by h.step(), so the tests step the engine before they check the effects of a
 * removal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless.hpp"
#include "session/game_events.hpp"
#include "support/state_scopes.hpp"

using Varnelo::SwipeActions;
using Varnelo::Network::ErrorTypes;
using Varnelo::Network::JsonValue;
using Varnelo::Network::SocketEvents;
using Varnelo::Utils::GameEvents;
using Varnelo::Utils::Subscription;

namespace {

// Members initialise in declaration order, so h must come before e and e before hub. hub is a
// plain pointer that must not be used once a test has destroyed its node.
struct Hub : ::testing::Test {
  engine::Headless h;
  engine::Engine& e = h.engine();
  GameEvents* hub = e.create_node("GameEvents")->add_component<GameEvents>();
};

// An observer the way scene components are written: subscribe when active, keep the handle.
class SwipeObserver : public engine::Component {
 public:
  // seen is kept by reference, so the vector must outlive the component.
  explicit SwipeObserver(std::vector<SwipeActions>& seen, bool resetOnDisable) : seen_(seen), reset_(resetOnDisable) {}

 protected:
  void on_enable() override {
    // The callback captures this, so it must not outlive the component; holding the handle in sub_
    // ties the two together. A hub must exist before the observer is enabled, as Current() is used
    // without a check.
    sub_ = GameEvents::Current()->OnQuestionSwiped.Add([this](SwipeActions a) { seen_.push_back(a); });
  }
  void on_disable() override {
    // With reset_ false the subscription ends only when sub_ is destroyed along with the
    // component.
    if (reset_) sub_.Reset();
  }

 private:
  std::vector<SwipeActions>& seen_;
  bool reset_;
  Subscription sub_;
};

TEST_F(Hub, FreshHubRaisesEveryEventQuietly) {
  test_support::ConsoleCapture console;
  ASSERT_EQ(GameEvents::Current(), hub);
  hub->QuestionSwiped(SwipeActions::TRUE);
  hub->CardMovedOut();
  hub->QuestionAnswered(1, 2.5f, 1.5f, 3, 1, 0);
  hub->SocketEventReceived(SocketEvents::QUESTION, "{}");
  hub->LobbyCountdown(std::chrono::milliseconds(5000));
  hub->LobbyExpired();
  hub->LobbyPlayerCountUpdate(4);
  hub->SocketConnectionOpen();
  hub->EnableLobby();
  hub->StartGameAudio();
  hub->GameStartTimer();
  hub->UserAnswered(10);
  hub->PlayDefaultMusic();
  hub->PlaySfxClip(nullptr);
  hub->PlaySfxClipWithDelay(0.5f, nullptr);
  hub->PlayMusicClip(nullptr);
  hub->StartRoundAudio();
  hub->StopAllAudio();
  hub->ButtonSound(1);
  hub->ShowMessageDialog("m");
  hub->ShowMessageDialogWithAction("m", "t", [] {});
  hub->LeaveGame();
  hub->Disconnect();
  hub->RecordLogForUpload("lobby", ErrorTypes::GENERAL, JsonValue::object());
  hub->OnClickProfileSettingActiveBTN();
  // One frame runs before the check, so output put off until the next step would be caught too.
  h.step();
  EXPECT_TRUE(console.lines().empty()) << console.all();
}

TEST_F(Hub, RaisingMethodsReachTheirOwnEventWithTheArguments) {
  std::vector<std::string> seen;
  // The handles stay in named locals through all the raises, because a dropped handle ends its
  // subscription.
  Subscription a = hub->OnSocketEventReceived.Add(
      [&](SocketEvents kind, const std::string& data) { seen.push_back(std::to_string(static_cast<int>(kind)) + data); });
  Subscription b = hub->OnLobbyCountdown.Add(
      [&](std::chrono::milliseconds span) { seen.push_back("cd" + std::to_string(span.count())); });
  Subscription c = hub->OnRecordLogForUpload.Add([&](const std::string& lobby, ErrorTypes type, const JsonValue& data) {
    seen.push_back(lobby + Varnelo::Network::ErrorTypesName(type).data() + data.dump());
  });
  Subscription d = hub->OnProfileSettingActive.Add([&] { seen.push_back("profile"); });
  hub->SocketEventReceived(SocketEvents::LOBBY_DATA, R"({"a":1})");
  hub->LobbyCountdown(std::chrono::milliseconds(-250));
  hub->RecordLogForUpload("L1", ErrorTypes::SOCKET, JsonValue{{"LOG", "x"}});
  hub->OnClickProfileSettingActiveBTN();
  hub->EnableLobby();  // nobody observes this one
  EXPECT_EQ(seen, (std::vector<std::string>{"12{\"a\":1}", "cd-250", "L1SOCKET{\"LOG\":\"x\"}", "profile"}));
}

TEST_F(Hub, YesNoDialogWithoutOnNoArrivesWithAnEmptySecondAction) {
  // Each flag starts opposite to its expected value, so a callback that never ran fails the test.
  bool yes = false, sawNo = true, sawYes = false;
  std::string text;
  Subscription s = hub->OnShowMessageDialogWithYesNoAction.Add(
      [&](const std::string& message, const std::string& title, const GameEvents::Action& onYes,
          const GameEvents::Action& onNo) {
        text = title + ":" + message;
        sawYes = static_cast<bool>(onYes);
        sawNo = static_cast<bool>(onNo);
        if (onYes) onYes();
      });
  hub->ShowMessageDialogWithAction("Log out?", "CONFIRM", [&] { yes = true; });
  EXPECT_EQ(text, "CONFIRM:Log out?");
  EXPECT_TRUE(sawYes);
  EXPECT_TRUE(yes);
  EXPECT_FALSE(sawNo);
}

TEST_F(Hub, SecondHubDestroysItselfAndFirstStaysCurrent) {
  engine::Node* second = e.create_node("GameEvents2");
  auto* dup = second->add_component<GameEvents>();
  // dup is only read before the step below, which removes its node.
  EXPECT_TRUE(dup->IsDuplicate());
  EXPECT_FALSE(hub->IsDuplicate());
  EXPECT_EQ(GameEvents::Current(), hub);
  h.step();
  EXPECT_EQ(e.find("GameEvents2"), nullptr);
  EXPECT_EQ(GameEvents::Current(), hub);
  // Once the first hub is gone, the next one takes over.
  e.find("GameEvents")->destroy();
  h.step();
  EXPECT_EQ(GameEvents::Current(), nullptr);
  EXPECT_FALSE(GameEvents::WithCurrent([](GameEvents&) { FAIL() << "no hub should be reached"; }));
  auto* next = e.create_node("GameEvents3")->add_component<GameEvents>();
  EXPECT_EQ(GameEvents::Current(), next);
}

TEST_F(Hub, DestroyedSubscriberIsNeverCalled) {
  for (bool resetOnDisable : {true, false}) {
    SCOPED_TRACE(resetOnDisable ? "unsubscribes on disable" : "relies on its handle");
    std::vector<SwipeActions> seen;
    engine::Node* n = e.create_node("observer");
    n->add_component<SwipeObserver>(seen, resetOnDisable);
    // This raise proves the observer was really subscribed; without it the test would pass for one
    // that never was.
    hub->QuestionSwiped(SwipeActions::PASS);
    n->destroy();
    h.step();
    hub->QuestionSwiped(SwipeActions::FALSE);
    EXPECT_EQ(seen, (std::vector<SwipeActions>{SwipeActions::PASS}));
    // The entry must be gone from the event, not merely skipped when it is raised.
    EXPECT_EQ(hub->OnQuestionSwiped.Count(), 0u);
  }
}

TEST_F(Hub, SubscriberDestroyedByAnEarlierCallbackOfTheSameRaise) {
  std::vector<SwipeActions> seen;
  engine::Node* n = e.create_node("observer");
  // The killer subscribes before the observer does, so its callback runs first and the observer's
  // entry ends while the raise is still under way.
  Subscription killer = hub->OnQuestionSwiped.Add([&](SwipeActions) {
    n->set_active(false);  // the observer unsubscribes in on_disable, mid-raise
    n->destroy();
  });
  n->add_component<SwipeObserver>(seen, true);
  hub->QuestionSwiped(SwipeActions::SHOW);
  h.step();
  EXPECT_TRUE(seen.empty());
}

}  // namespace
