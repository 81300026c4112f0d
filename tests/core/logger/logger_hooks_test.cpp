// The logger with no session behind it: only what it is handed decides where a line goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logger/my_logger.hpp"
#include "core/logger/secret_mask.hpp"
#include "support/state_scopes.hpp"

namespace test_support {
namespace {

using Varnelo::Network::ErrorTypes;
using Varnelo::Network::JsonValue;
using Varnelo::Network::LogSwitches;
using Varnelo::Network::MyLogger;
using Varnelo::Network::SecretMask;

struct LoggerHooks : ::testing::Test {
  ConsoleCapture console;
  std::vector<std::pair<ErrorTypes, std::string>> uploaded;

  void SetUp() override {
    // A fixed clock makes the stamp predictable: 1709287205250 ms after the epoch is
    // 2024-03-01T10:00:05.250Z, the text expected in the uploaded record.
    MyLogger::SetUtcClock([] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(1709287205250)); });
    MyLogger::SetUploadHook([this](ErrorTypes type, const JsonValue& payload) { uploaded.emplace_back(type, payload.dump()); });
  }
  // Switches, clock, hook and token are static and outlive the fixture. The hook captures this and
  // has to be removed before uploaded is destroyed, and the next test relies on starting with the
  // switches off.
  void TearDown() override {
    MyLogger::SetSwitches({});
    MyLogger::SetUtcClock({});
    MyLogger::SetUploadHook({});
    SecretMask::SetCurrentToken("");
  }
};

TEST_F(LoggerHooks, TheHandedSwitchesDecideAndTheHookGetsTheStampedRecord) {
  // With the switches at their defaults, the line reaches neither the console nor the hook,
  // although a hook is set.
  MyLogger::Log("before any switches", ErrorTypes::SOCKET);
  EXPECT_TRUE(console.lines().empty());
  EXPECT_TRUE(uploaded.empty());

  MyLogger::SetSwitches({.logging = true, .saveToFile = false, .sendToServer = true});
  // The positional values follow the order logging, saveToFile, sendToServer.
  EXPECT_EQ(MyLogger::Switches(), (LogSwitches{true, false, true}));
  MyLogger::LogWarning("careful", ErrorTypes::API_CALL);
  ASSERT_EQ(uploaded.size(), 1u);
  EXPECT_EQ(uploaded[0].first, ErrorTypes::API_CALL);
  // The whole text is compared, so the order counts as well: the stamp first, then the message
  // under a key that names its level.
  EXPECT_EQ(uploaded[0].second, R"({"timeStampUTC":"2024-03-01T10:00:05.250Z","LOGWARNING":"careful"})");
  EXPECT_NE(console.all().find("careful"), std::string::npos);

  // Without a hook the record is dropped; the console still has the line.
  MyLogger::SetUploadHook({});
  MyLogger::Log("nobody listens");
  EXPECT_EQ(uploaded.size(), 1u);
  EXPECT_NE(console.all().find("nobody listens"), std::string::npos);
}

TEST_F(LoggerHooks, TheHandedTokenIsMaskedOnEveryOutletUntilReplaced) {
  MyLogger::SetSwitches({.logging = true, .saveToFile = false, .sendToServer = true});
  SecretMask::SetCurrentToken("secret-token-1234");
  MyLogger::Log("header token: secret-token-1234");
  // The upload has to arrive before its text is searched; a missing record would otherwise look
  // like a masked one.
  ASSERT_EQ(uploaded.size(), 1u);
  EXPECT_EQ(uploaded[0].second.find("secret-token-1234"), std::string::npos) << uploaded[0].second;
  EXPECT_EQ(console.all().find("secret-token-1234"), std::string::npos) << console.all();

  SecretMask::SetCurrentToken("");
  // Apply masks by the token held at the moment of the call, so the former token passes unchanged
  // once it has been replaced.
  EXPECT_EQ(SecretMask::Apply("secret-token-1234"), "secret-token-1234");
}

}  // namespace
}  // namespace test_support
