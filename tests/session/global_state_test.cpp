/*
 * Checks the state that lasts for a whole session: the identity record and the values derived from
 * it, the membership tier lookups, the shared game status and a stored preference. Identity
 * records start as JSON text, go through Parse, and are put in place by an IdentityScope before
 * the static getters of UniversalConstants are read. Creating a UniversalConstants component has
 * side effects on the shared status, so those tests fill the status first and then look at what
 * creation left.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/headless.hpp"
#include "core/json/my_serializer.hpp"
#include "session/member_type.hpp"
#include "session/session_keys.hpp"
#include "support/state_scopes.hpp"
#include "session/universal_constants.hpp"
#include "session/user_prefs.hpp"

using Varnelo::Network::MySerializer;
using Varnelo::Utils::GameState;
using Varnelo::Utils::GameStatusSO;
using Varnelo::Utils::MemberType;
using Varnelo::Utils::MemberTypeDataMapping;
using Varnelo::Utils::SocketState;
using Varnelo::Utils::UniversalConstants;
using Varnelo::Utils::UserIdentifier;
using Varnelo::Utils::UserPrefs;

namespace {

// A record that cannot be parsed marks the test as failed but still yields a default record, so
// the caller carries on instead of reading an empty optional.
UserIdentifier Parse(const std::string& json) {
  auto id = MySerializer::Deserialize<UserIdentifier>(json);
  EXPECT_TRUE(id.has_value()) << json;
  return id.value_or(UserIdentifier{});
}

TEST(SessionRecord, DeviceTypeIsReadWhateverItsCase) {
  for (const char* name : {"Device-Type", "device-Type", "DEVICE-TYPE"}) {
    SCOPED_TRACE(name);
    UserIdentifier id = Parse(std::string("{\"") + name + "\":\"android\",\"member-id\":2000}");
    EXPECT_EQ(id.DeviceType, "android");
    EXPECT_EQ(id.playerId, 2000u);
  }
}

struct DerivedCase {
  const char* name;
  std::optional<std::string> record;  // none: no identity at all
  std::uint64_t playerId;
  std::string playerName;
  // The rows below are positional, so their last five values must keep this order.
  bool guest, notNewUser, logging, toFile, upload;
};

TEST(SessionRecord, DerivedValues) {
  // No identity and an identity with missing keys are different cases. Without an identity the id
  // is 109934 and IsNotNewUser is false; with a record that lacks member-id the id is 0, and
  // lacking isNewUser it counts as not new. The name falls back to DefMax in both. A guest needs a
  // non-empty referenceId, and a switch is on for 1 but off for 2 and -1.
  const std::vector<DerivedCase> cases = {
      {"no identity", std::nullopt, 109934, "DefMax", false, false, false, false, false},
      {"member id and name", R"({"member-id":2000,"userName":"Ann"})", 2000, "Ann", false, true, false, false, false},
      {"absent name", R"({"member-id":5})", 5, "DefMax", false, true, false, false, false},
      {"empty reference id", R"({"referenceId":""})", 0, "DefMax", false, true, false, false, false},
      {"guest", R"({"referenceId":"g-1"})", 0, "DefMax", true, true, false, false, false},
      {"new user", R"({"isNewUser":1})", 0, "DefMax", false, false, false, false, false},
      {"switches on", R"({"isLoggingEnabled":1,"saveLogsToFile":1,"sendLogsToServer":1})", 0, "DefMax", false, true,
       true, true, true},
      {"switch 2 counts as off", R"({"isLoggingEnabled":2,"saveLogsToFile":2,"sendLogsToServer":-1})", 0, "DefMax",
       false, true, false, false, false},
  };
  for (const DerivedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Left empty for the first row, which the scope takes as having no identity, not as a blank
    // record.
    std::optional<UserIdentifier> id;
    if (c.record) id = Parse(*c.record);
    test_support::IdentityScope scope(id);
    EXPECT_EQ(UniversalConstants::PlayerId(), c.playerId);
    EXPECT_EQ(UniversalConstants::PlayerName(), c.playerName);
    EXPECT_EQ(UniversalConstants::IsGuest(), c.guest);
    EXPECT_EQ(UniversalConstants::IsNotNewUser(), c.notNewUser);
    // This getter is expected to agree with IsNotNewUser in each row, so it has no column of its
    // own.
    EXPECT_EQ(UniversalConstants::IsLockedFreeWalletEnabled(), c.notNewUser);
    EXPECT_FALSE(UniversalConstants::IsBonusesEnabled());
    EXPECT_EQ(UniversalConstants::IsLoggingEnabled(), c.logging);
    EXPECT_EQ(UniversalConstants::SaveLogsToFile(), c.toFile);
    EXPECT_EQ(UniversalConstants::SendLogsToServer(), c.upload);
  }
}

TEST(SessionRecord, ReplacingTheNameAndTheIdentityUpdatesTheToken) {
  test_support::IdentityScope scope(Parse(R"({"token":"first-token","userName":"a"})"));
  EXPECT_EQ(UniversalConstants::CurrentToken(), "first-token");
  // Only the name may change here; the token read below must still be the one from the record.
  UniversalConstants::SetUserName("Chosen");
  EXPECT_EQ(UniversalConstants::PlayerName(), "Chosen");
  EXPECT_EQ(UniversalConstants::CurrentToken(), "first-token");
  UniversalConstants::SetUserIdentifier(std::nullopt);
  EXPECT_EQ(UniversalConstants::CurrentToken(), "");
  // Without an identity there is no record to hold the name, so the getter still gives the
  // default.
  UniversalConstants::SetUserName("ignored without an identity");
  EXPECT_EQ(UniversalConstants::PlayerName(), "DefMax");
}

TEST(MemberTypes, ColoursAndWireStrings) {
  // Shared by the unknown texts and by NOTIER, so the colour alone does not tell a NoTier member
  // from a Free one.
  constexpr engine::Color grey{0.533f, 0.533f, 0.533f, 1};
  struct Case {
    std::optional<std::string> text;
    engine::Color colour;
    MemberType type;
  };
  // Matching is exact and case-sensitive: "GOLD" finds its tier, while "gold" falls back to grey
  // and Free just as "PURPLE" does.
  const std::vector<Case> cases = {
      {std::nullopt, grey, MemberType::Free},
      {"", grey, MemberType::Free},
      {"GOLD", {0.91f, 0.855f, 0.643f, 1}, MemberType::Gold},
      {"gold", grey, MemberType::Free},
      {"PURPLE", grey, MemberType::Free},
      {"ENTRY", {0.627f, 0.529f, 0.671f, 1}, MemberType::Entry},
      {"DIAMOND", {0.553f, 0.671f, 0.678f, 1}, MemberType::Diamond},
      {"NOTIER", grey, MemberType::NoTier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    EXPECT_EQ(MemberTypeDataMapping::GetColor(c.text), c.colour);
    // GetColor accepts an absent text but GetEnum is given a plain string, so the absent row
    // checks the colour only.
    if (c.text) {
      EXPECT_EQ(MemberTypeDataMapping::GetEnum(*c.text), c.type);
    }
  }
  EXPECT_EQ(MemberTypeDataMapping::GetString(MemberType::Platinum), "PLATINUM");
  // A value outside the enum gives no string instead of a made-up one.
  EXPECT_EQ(MemberTypeDataMapping::GetString(static_cast<MemberType>(42)), std::nullopt);
  // Every tier's wire string leads back to the tier.
  for (int v = 0; v <= 7; ++v) {
    // The loop relies on the tiers being numbered 0 to 7 without gaps; a tier added after 7 is not
    // covered until the bound is raised.
    auto type = static_cast<MemberType>(v);
    EXPECT_EQ(MemberTypeDataMapping::GetEnum(*MemberTypeDataMapping::GetString(type)), type);
  }
}

struct CreationCase {
  const char* name;
  std::optional<int> playAgain;  // none: key absent
  SocketState expected;
};

TEST(UniversalConstantsCreation, PlayAgainKeepsTheSocketState) {
  const std::vector<CreationCase> cases = {
      {"absent", std::nullopt, SocketState::DISCONNECTED},
      {"zero", 0, SocketState::DISCONNECTED},
      {"one", 1, SocketState::CONNECTED},
  };
  for (const CreationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, since the "absent" row needs preferences in which the key was not
    // set.
    test_support::PrefsScope prefs;
    if (c.playAgain) prefs.prefs().set_int(Varnelo::Utils::SessionKeys::PlayAgain, *c.playAgain);
    // The shared status is filled with values that differ from the expected ones, so a creation
    // that reset nothing would fail. CONNECTED is the starting state in each row, and only a
    // stored 1 lets it survive.
    GameStatusSO& status = GameStatusSO::Shared();
    status.LobbyId = "lobby-7";
    status.CurrentGameState = GameState::INGAME;
    status.CurrentSocketState = SocketState::CONNECTED;
    engine::Headless h;
    auto* uc = h.engine().create_node("UniversalConstants")->add_component<UniversalConstants>();
    // The component must point at the shared object itself, because a copy would drift from what
    // other code reads.
    EXPECT_EQ(uc->GameStatus, &status);
    EXPECT_EQ(status.CurrentSocketState, c.expected);
    EXPECT_TRUE(status.LobbyId.empty());
    EXPECT_EQ(status.CurrentGameState, GameState::NONE);
  }
}

TEST(UniversalConstantsCreation, ADuplicateStillResetsTheSharedStatus) {
  test_support::PrefsScope prefs;
  engine::Headless h;
  auto* first = h.engine().create_node("A")->add_component<UniversalConstants>();
  first->GameplayImagesDict64[3] = "UklGRg==";
  // The texture and the status are set after the first creation, so only the duplicate's creation
  // can have cleared them.
  UniversalConstants::userAvatarTexture = engine::Texture::from_rgba(1, 1, {0, 0, 0, 255});
  GameStatusSO::Shared().LobbyId = "lobby-9";
  GameStatusSO::Shared().CurrentGameState = GameState::ELIMINATED;
  auto* dup = h.engine().create_node("B")->add_component<UniversalConstants>();
  EXPECT_TRUE(dup->is_duplicate());
  EXPECT_EQ(UniversalConstants::Instance(), first);
  EXPECT_TRUE(GameStatusSO::Shared().LobbyId.empty());
  EXPECT_EQ(GameStatusSO::Shared().CurrentGameState, GameState::NONE);
  EXPECT_EQ(UniversalConstants::userAvatarTexture, nullptr);
  // The duplicate clears only its own maps; the live instance keeps its pictures.
  EXPECT_EQ(first->GameplayImagesDict64.size(), 1u);
  // The duplicate's node goes away during the step, so dup must not be used after it.
  h.step();
  EXPECT_EQ(h.engine().find("B"), nullptr);
}

TEST(UserPrefsStore, FallbackTimeSurvivesAReopen) {
  test_support::PrefsScope prefs;
  EXPECT_EQ(UserPrefs::FallbackLastUpdateTime(), "");
  UserPrefs::SetFallbackLastUpdateTime("1709294400000");
  // A second store opened on the same folder shows that the value reached the disk and not just
  // the first store's memory. The key is spelled out because changing it would orphan values
  // already saved.
  engine::Prefs reopened(prefs.folder() / "prefs");
  EXPECT_EQ(reopened.get_string("_FALLBACK_IMAGE_UPDATE_TIME_"), "1709294400000");
  EXPECT_EQ(Varnelo::Utils::SessionKeys::LocalUserName(2000), "_LOCAL_USER_NAME_2000_");
}

}  // namespace
