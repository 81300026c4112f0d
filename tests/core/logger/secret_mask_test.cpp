/*
 * Checks that a secret in a text is cut to a short prefix and a marker, whether it is found by its
 * value, by its place as a token member of JSON, or through Apply, which has to cover both for the
 * current identity.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logger/secret_mask.hpp"
#include "support/state_scopes.hpp"

using Varnelo::Network::SecretMask;

namespace {

const std::string M = std::string(SecretMask::kMarker);

// The shown part fits a quarter of the length, at most four characters: 36 gives 4, 8 gives 2 and
// 3 gives none, so a short secret is not given away by its prefix.
TEST(SecretMask, MaskedKeepsAtMostFourCharacters) {
  struct Case {
    std::string secret, shown;
  };
  const std::vector<Case> cases = {
      {"abcdefghijklmnopqrstuvwxyz0123456789", "abcd" + M},
      {"abcdefgh", "ab" + M},
      {"abc", M},
  };
  for (const Case& c : cases) EXPECT_EQ(SecretMask::Masked(c.secret), c.shown) << c.secret;
}

TEST(SecretMask, EveryOccurrenceOfTheSecret) {
  const std::string s = "tok-1234567890abcdef";
  const std::string m = SecretMask::Masked(s);
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"token: " + s, "token: " + m},
      {s + " and " + s + s, m + " and " + m + m},
      {"nothing here", "nothing here"},
      {"tok-1234 is only a prefix", "tok-1234 is only a prefix"},
  };
  for (const Case& c : cases) EXPECT_EQ(SecretMask::MaskSecret(c.text, s), c.expected) << c.text;
  // An empty secret would match at every position, so the text has to come back as it was.
  EXPECT_EQ(SecretMask::MaskSecret("left alone", ""), "left alone");
}

// The member name matches in either case but has to match whole, so deviceToken and tokens stay.
// An escaped quote does not end the value.
TEST(SecretMask, TokenMembersOfJsonText) {
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {R"({"vNo":"1","token":"secretsecret1234","UUID":"u"})", R"({"vNo":"1","token":"secr)" + M + R"(","UUID":"u"})"},
      {R"({"Token" : "abcdefgh"})", R"({"Token" : "ab)" + M + R"("})"},
      {R"({"token":"with \"quote\" inside"})", R"({"token":"with)" + M + R"("})"},
      // Cut off in the middle of the value (a shortened log line): still masked.
      {R"({"token":"abcdefghijkl)", R"({"token":"abc)" + M},
      // Other members, and a token member that is not text, are left alone.
      {R"({"deviceToken":"push","tokens":"x","token":null})", R"({"deviceToken":"push","tokens":"x","token":null})"},
      {"plain line without json", "plain line without json"},
  };
  for (const Case& c : cases) EXPECT_EQ(SecretMask::MaskTokenMembers(c.text), c.expected) << c.text;
}

TEST(SecretMask, ApplyUsesTheCurrentTokenAndDoesNotMaskTwice) {
  Varnelo::Utils::UserIdentifier id;
  id.token = "current-token-0123456789";
  test_support::IdentityScope scope(id);
  const std::string once = SecretMask::Apply(R"(header token=current-token-0123456789 body {"token":"current-token-0123456789"})");
  EXPECT_EQ(once.find("current-token-0123456789"), std::string::npos) << once;
  // A line can pass through the masking more than once, so a masked value must not be shortened
  // again.
  EXPECT_EQ(SecretMask::Apply(once), once);
}

}  // namespace
