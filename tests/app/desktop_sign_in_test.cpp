// The desktop start without a session record: which server it asks, when it asks again, what
// it keeps, and what it says when there is nobody to ask.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/desktop_sign_in.hpp"
#include "engine/platform/prefs.hpp"
#include "session/session_keys.hpp"
#include "support/temp_folder.hpp"

namespace {

using varnelo_app::PrepareDesktopSession;
using varnelo_app::SignInAnswer;

TEST(DesktopSignIn, ServerAddresses) {
  struct Case {
    const char* given;
    const char* normal;  // nullptr: refused
  };
  for (const Case& c : {Case{"127.0.0.1:8640", "http://127.0.0.1:8640"}, Case{"http://h:1/", "http://h:1"},
                        Case{"https://game.example", "https://game.example"}, Case{"ftp://h", nullptr},
                        Case{"http://", nullptr}, Case{"http://h/ x", nullptr}, Case{"http://h?x=1", nullptr}}) {
    const auto got = varnelo_app::NormalizeServer(c.given);
    if (c.normal) {
      EXPECT_EQ(got, std::optional<std::string>(c.normal)) << c.given;
    } else {
      EXPECT_FALSE(got) << c.given;
    }
  }
}

class DesktopSessionTest : public ::testing::Test {
 protected:
  // Answers with a record naming the server and the name it was asked with.
  varnelo_app::SignInCall call = [this](const std::string& server, const std::string& name) {
    // Noted before the unreachable check, so a failed attempt counts too. An empty name leaves a
    // trailing space, which the expected texts below include.
    asked.push_back(server + " " + name);
    if (unreachable) return SignInAnswer{std::nullopt, "No game server answers at " + server + "."};
    const std::string user = name.empty() ? "Guest" : name;
    // The token carries the number of the call, "t1" for the first, so a repeated sign-in would
    // give a different record even for the same server and name.
    return SignInAnswer{R"({"token":"t)" + std::to_string(asked.size()) + R"(","userName":")" + user + R"("})", ""};
  };
  std::optional<std::string> start(const std::optional<std::string>& server, const std::string& name = "") {
    // With the old record gone, whatever handed() returns afterwards was put there by this start.
    prefs.delete_key(Varnelo::Utils::SessionKeys::UserData);  // the splash screen takes it
    return PrepareDesktopSession(prefs, server, name, call);
  }
  std::string handed() const { return prefs.get_string(Varnelo::Utils::SessionKeys::UserData); }

  test_support::TempFolder dir{"varnelo-desktop-session"};
  // Declared after dir because it needs the folder's path; it is also destroyed before the folder.
  engine::Prefs prefs{dir / "prefs.txt"};
  std::vector<std::string> asked;
  bool unreachable = false;
};

TEST_F(DesktopSessionTest, SignsInOnceAndKeepsTheRecordForTheNextStart) {
  EXPECT_EQ(start(std::nullopt), std::nullopt);
  EXPECT_EQ(asked, std::vector<std::string>{"http://127.0.0.1:8640 "}) << "the local server, as a guest";
  const std::string first = handed();
  EXPECT_NE(first.find("\"t1\""), std::string::npos);
  // A second Prefs on the same file sees only what was written out, not what the first one holds
  // in memory.
  engine::Prefs reread(dir / "prefs.txt");
  EXPECT_EQ(reread.get_string(varnelo_app::kServerKey), "http://127.0.0.1:8640") << "stored on disk";

  EXPECT_EQ(start(std::nullopt), std::nullopt);
  // The trailing slash is normalised away before the servers are compared, so this is no new
  // sign-in.
  EXPECT_EQ(start("http://127.0.0.1:8640/"), std::nullopt);
  EXPECT_EQ(asked.size(), 1u) << "the same server: the kept record again";
  EXPECT_EQ(handed(), first);

  EXPECT_EQ(start("other:9000"), std::nullopt);
  EXPECT_EQ(asked.back(), "http://other:9000 ");
  // With no server given, the stored one is used: other:9000, not the local default.
  EXPECT_EQ(start(std::nullopt), std::nullopt);
  EXPECT_EQ(asked.size(), 2u) << "the last server is remembered";
  EXPECT_EQ(start(std::nullopt, "Ada"), std::nullopt);
  EXPECT_EQ(asked.back(), "http://other:9000 Ada") << "another name is a new sign-in";
  EXPECT_NE(handed().find("Ada"), std::string::npos);
}

TEST_F(DesktopSessionTest, NobodyToAskLeavesNoRecordAndSaysWhy) {
  unreachable = true;
  const auto said = start("http://127.0.0.1:1");
  ASSERT_TRUE(said);
  EXPECT_NE(said->find("http://127.0.0.1:1"), std::string::npos) << *said;
  EXPECT_NE(said->find("--server"), std::string::npos) << "it says what to do: " << *said;
  EXPECT_EQ(handed(), "");
  EXPECT_FALSE(prefs.has_key(varnelo_app::kServerKey)) << "a server that never answered is not remembered";

  // Emptied so that the last check proves the malformed address was refused before any sign-in
  // call.
  asked.clear();
  const auto bad = start("ftp://nowhere");
  ASSERT_TRUE(bad);
  EXPECT_NE(bad->find("ftp://nowhere"), std::string::npos);
  EXPECT_TRUE(asked.empty());
}

}  // namespace
