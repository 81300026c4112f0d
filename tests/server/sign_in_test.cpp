// POST /session: a guest or a new named member gets a session record; nobody is signed in as
// a member that exists already.
#include <gtest/gtest.h>

#include "server/json_guard.hpp"
#include "server/sign_in.hpp"
#include "support/temp_folder.hpp"

namespace varnelo::server {
namespace {

// gtest builds a new fixture for every test, so no store object is carried over from one test to
// the next. store_ is declared after dir_ and is therefore destroyed first, while the folder
// object still exists.
class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(store_.open(dir_.path().string()), ""); }
  // Calls sign_in() directly, with no server or socket between, so the tests check exactly the
  // status and body it returns.
  HttpResponse post(const std::string& body, const std::string& method = "POST") {
    return sign_in(store_, settings_, HttpRequest{method, kSignInPath, {}, body});
  }
  nlohmann::json record(const HttpResponse& r) { return read_json(r.body).value; }

  test_support::TempFolder dir_{"varnelo-sign-in"};
  Store store_;
  Settings settings_;
};

TEST_F(SignInTest, EveryGuestIsANewMemberWithAWorkingToken) {
  const auto a = post(R"({"guest": true})"), b = post(R"({"guest": true})");
  ASSERT_EQ(a.status, 200) << a.body;
  ASSERT_EQ(b.status, 200) << b.body;
  const auto ra = record(a), rb = record(b);
  EXPECT_NE(ra["member-id"], rb["member-id"]);
  EXPECT_FALSE(ra["referenceId"].get<std::string>().empty()) << "a guest's record says so";
  EXPECT_EQ(store_.member_for_token(ra["token"].get<std::string>()), ra["member-id"].get<std::uint64_t>());
  // rfind with start 0 can match only at position 0, which makes this a prefix check.
  EXPECT_EQ(ra["gameReader"].get<std::string>().rfind(settings_.base_url(), 0), 0u) << "addresses point here";
}

TEST_F(SignInTest, ANameIsTakenOnceAndNeverSignedIntoAgain) {
  const auto first = post(R"({"name": "Ada", "lang": "de"})");
  ASSERT_EQ(first.status, 200) << first.body;
  const auto r = record(first);
  EXPECT_EQ(r["userName"], "Ada");
  EXPECT_EQ(r["currentLanguage"], "de");
  EXPECT_EQ(r["isNewUser"], 0) << "the name is chosen: no name panel";
  EXPECT_EQ(r["referenceId"], "");
  // Taken whatever the case, and with the spaces around it trimmed.
  for (const char* body : {R"({"name": "Ada"})", R"({"name": "ADA"})", R"({"name": "  ada "})"}) {
    const auto again = post(body);
    EXPECT_EQ(again.status, 409) << body;
    // The text is checked too, so that a 409 given for another reason would not pass.
    EXPECT_NE(again.body.find("taken"), std::string::npos) << again.body;
  }
  // The refused attempts must not have replaced or dropped the first member's token.
  EXPECT_TRUE(store_.member_for_token(r["token"].get<std::string>())) << "the first record still works";
}

TEST_F(SignInTest, WhatIsRefused) {
  struct Case {
    const char* method;
    const char* body;
    int status;
  };
  // The long name is 26 letters and 7 digits, 33 characters. In a raw string \n stays two
  // characters, and the JSON parser turns them into a line break inside the name. The last row
  // shows that a guest's language is checked as well.
  for (const Case& c : {Case{"GET", "", 405}, Case{"POST", "not json", 400}, Case{"POST", "[]", 400},
                        Case{"POST", "{}", 400}, Case{"POST", R"({"name": ""})", 400},
                        Case{"POST", R"({"name": "abcdefghijklmnopqrstuvwxyz0123456"})", 400},
                        Case{"POST", R"({"name": 7})", 400}, Case{"POST", R"({"name": "   "})", 400},
                        Case{"POST", R"({"name": "bob\nalice"})", 400}, Case{"POST", R"({"guest": true, "lang": ""})", 400}}) {
    // EXPECT rather than ASSERT, so one failing row does not hide those after it.
    EXPECT_EQ(post(c.body, c.method).status, c.status) << c.method << " " << c.body;
  }
}

}  // namespace
}  // namespace varnelo::server
