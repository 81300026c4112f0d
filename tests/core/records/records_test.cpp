// Every wire record against literal texts: read, write back, compare; plus the renamed members.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/records/api_response.hpp"
#include "core/records/global_leaderboard_records.hpp"
#include "core/records/language_records.hpp"
#include "core/records/monitoring_records.hpp"
#include "core/records/rest_records.hpp"
#include "core/records/socket_records.hpp"
#include "session/user_identifier.hpp"

namespace {

using namespace Varnelo;
using Network::MySerializer;

// Hides the record type behind one function signature, so that records of different types can
// share a single table. A text that cannot be read gives a placeholder that is not JSON and so
// equals no expected text, while the reason is left in error.
template <class T>
std::function<std::string(const std::string&, std::string&)> RoundTrip() {
  return [](const std::string& text, std::string& error) -> std::string {
    auto value = MySerializer::Deserialize<T>(text, error);
    return value ? MySerializer::Serialize(*value) : std::string("<none>");
  };
}

// Texts with every member in declaration order come back character for character: names,
// order, number forms and nesting all agree between the reader and the writer.
TEST(Records, RoundTripLiteralTexts) {
  struct Case {
    const char* record;
    std::function<std::string(const std::string&, std::string&)> roundTrip;
    // Has to be in the writer's own form: no spaces between members, whole floating values with
    // .0, and null where an optional member has no value. Any other spelling of the same data
    // would fail, since the comparison is by character.
    std::string text;
  };
  // Several values catch a careless reader. 18446744073709551615 needs all 64 unsigned bits, 3.0
  // must not shrink to 3, and playerId is a text in some records and a number in others. The
  // picture keys 17, 3, -4 ascend neither as numbers nor as text, so the order of the input has to
  // be kept; the prize keys 1, 2, 10 would become 1, 10, 2 if sorted as text.
  const Case cases[] = {
      {"QuestionEvent", RoundTrip<Network::QuestionEvent>(),
       R"({"question1":{"question":"Is it?","id":7,"image":"i.webp"},"playerCount":9,)"
       R"("tools":{"freeze":1,"pass":0,"show":2,"life":3},"nextQuesTime":1717171717000,"count":1,)"
       R"("currentRound":2,"questionStats":{"leftCount":4,"rightCount":5}})"},
      {"ValidateAnswerEvent", RoundTrip<Network::ValidateAnswerEvent>(),
       R"({"qusId":7,"isCorrect":1,"playerId":"2000","tools":{"freeze":0,"pass":0,"show":0,"life":2},)"
       R"("score":12.5,"scoreThisQuestion":0.1,"questionData":null})"},
      {"ValidateAnswerEvent with next question", RoundTrip<Network::ValidateAnswerEvent>(),
       R"({"qusId":7,"isCorrect":0,"playerId":"2000","tools":{"freeze":0,"pass":0,"show":0,"life":1},)"
       R"("score":3.0,"scoreThisQuestion":0.0,"questionData":{"question1":{"question":"q","id":8,"image":""},)"
       R"("playerCount":3,"tools":{"freeze":0,"pass":0,"show":0,"life":1},"nextQuesTime":5,"count":0,)"
       R"("currentRound":3,"questionStats":{"leftCount":0,"rightCount":0}}})"},
      {"ToolEvent", RoundTrip<Network::ToolEvent>(),
       R"({"qusId":7,"tool":"FREEZE","time":830.25,"lobbyId":"L1","playerId":18446744073709551615,)"
       R"("getQuestion":1,"currentRound":2})"},
      {"EliminatedEvent", RoundTrip<Network::EliminatedEvent>(),
       R"({"playerId":2000,"tools":{"freeze":0,"pass":1,"show":0,"life":0},"score":40.5,"rank":3,"prize":2.5,)"
       R"("roundsCompleted":6,"maxStreak":4,"duration":93000,"avatarImage":"a.png","flagCode":"DE",)"
       R"("mostPlayedClubId":"12","playerCount":20})"},
      {"StartGameEventData", RoundTrip<Network::StartGameEventData>(),
       R"({"tools":{"freeze":1,"pass":1,"show":1,"life":3},"lobbyId":"L1","nextQuesTime":"1717171717000",)"
       R"("answerTime":10000.0,"playerCount":14,"currentServertime":1717171710000})"},
      {"LobbyDataEvent", RoundTrip<Network::LobbyDataEvent>(),
       R"({"lobbyData":[{"lobbyId":"L1","gameStartTime":1717171717000,"playerCount":3,"questionCount":10,)"
       R"("prize":{"1":50.0,"2":20.5,"10":0.1},"minimumPlayerCount":2}],"currentServertime":1717171700000})"},
      {"RecentlyJoinedEvent", RoundTrip<Network::RecentlyJoinedEvent>(),
       R"({"player":{"recentJoined":[{"playerId":1,"avatarImage":"a","memberType":"GOLD","uName":"Ann"}],)"
       R"("type":"JOIN"},"lobbyData":[]})"},
      {"PlayerConnectedEvent", RoundTrip<Network::PlayerConnectedEvent>(),
       R"({"data":{"b":[1,"x"],"a":null},"currentServertime":17})"},
      {"LeaderBoardEndEvent", RoundTrip<Network::LeaderBoardEndEvent>(),
       R"({"leaderboard":[{"playerId":"1","rank":1,"uName":"A","score":90,"roundsCompleted":9,"prize":10.0}],)"
       R"("self":{"playerId":"2","rank":2,"uName":"B","score":80,"roundsCompleted":8,"prize":0.0}})"},
      {"LeaderboardHistoryEvent", RoundTrip<Network::LeaderboardHistoryEvent>(),
       R"({"history":[{"gameNo":55,"lobbyId":"L9","time":1717000000000,"leaderboard":[],"selfData":)"
       R"({"lobbyId":"L9","playerId":"2","rank":4,"uName":"B","score":1,"roundsCompleted":1,"prize":0.5,)"
       R"("createdAt":"2024-05-31T10:00:00Z","image":"b.png"}}],"currentServertime":1717000005000})"},
      {"LobbyDataPOJO", RoundTrip<Utils::LobbyDataPOJO>(),
       R"({"startTime":"1717171717000","activeUserCount":4,"lobbyId":"L1"})"},
      {"CategoryPOJO", RoundTrip<Utils::CategoryPOJO>(),
       R"({"categories":[{"name":"Sport","id":1,"subCategories":[{"name":"Football","id":11,"image":"f.png",)"
       R"("parentTags":[{"id":111,"name":"Clubs","image":"c.png","icon":"","isLeaderBoardDisplayable":true}]}]},)"
       R"({"name":"Empty","id":2,"subCategories":[]}]})"},
      {"OfficialRulesPOJO", RoundTrip<Utils::OfficialRulesPOJO>(), R"({"top":"Rules\nline","bottom":"Prizes"})"},
      {"GameplayImagesBufferPOJO", RoundTrip<Utils::GameplayImagesBufferPOJO>(),
       R"({"images":{"17":"UklGRg==","3":"AAAA","-4":""}})"},
      {"CategoryFallBackImagesPOJO", RoundTrip<Utils::CategoryFallBackImagesPOJO>(),
       R"({"fallbackImages":{"111":["a.png","b.png"],"5":[]}})"},
      {"AlltypebalancePOJO", RoundTrip<Utils::AlltypebalancePOJO>(),
       R"({"affiliateWallet":{"freeBalanceInDollar":1.25,"lockedBalanceInDollar":0.0},"gameWallet":{"balance":99.99}})"},
      {"CreditAndToolCooldown", RoundTrip<Utils::CreditAndToolCooldown>(),
       R"({"tools":{"1":[-1,90],"passRemainSeconds":[0,12],"2":[],"freezeRemainSeconds":null,"3":[-1],)"
       R"("showRemainSeconds":[0]},"credits":5,"cooldownTimeDuration":600})"},
      {"APIResponse<LobbyDataPOJO>", RoundTrip<Network::APIResponse<Utils::LobbyDataPOJO>>(),
       R"({"message":"ok","success":true,"data":{"startTime":"1","activeUserCount":1,"lobbyId":"L"},"display":false})"},
      {"APIResponse of a string", RoundTrip<Network::APIResponse<std::string>>(),
       R"({"message":"","success":true,"data":"INLOBBY","display":true})"},
      {"GlobalLeaderboardPOJO", RoundTrip<GlobalLeaderboard::GlobalLeaderboardPOJO>(),
       R"({"LeaderboardHistory":[{"id":2000,"name":"Ann","image":"a.png","value":"1,200","mostPlayedclubId":12,)"
       R"("flagCode":"de"}],"selfData":{"playerId":0,"name":"","image":"","rank":"","value":"","rankChange":-2,)"
       R"("mostPlayedclubId":0,"flagCode":""},"filter":{"metrics":"score","parentTagId":-1,"subCategoryId":4,)"
       R"("CategoryId":-1,"month":5,"year":2024,"lang":"en"},"currentPage":1,"pageCap":-1})"},
      {"LanguagePOJO", RoundTrip<Localization::LanguagePOJO>(),
       R"({"id":15,"language":"Dutch","languageCode":"nl","translatedLang":"Nederlands","lokaliseCode":"nL_NL",)"
       R"("flagCode":"NL","country":"Netherlands","alpha2":"NL","show":false})"},
      {"MonitoringEvent", RoundTrip<Network::MonitoringEvent>(),
       R"({"lobbyId":"L1","memberId":2000,"type":"SOCKET","rawData":{"message":"m","time":1.5},)"
       R"("metaData":{"scene":"Lobby","screen":"LobbyScreen"}})"},
      {"UserIdentifier", RoundTrip<Utils::UserIdentifier>(),
       R"({"vNo":"1.2","token":"t","Device-Type":"android","deviceToken":null,"langVersion":3,)"
       R"("currentLanguage":"de_DE","langListVersion":2,"socketURL":"ws://127.0.0.1:1/ws","gameReader":"http://r/",)"
       R"("gameWriter":"http://w/","affiliateReader":"http://ar/","affiliateWriter":"http://aw/","pwaURL":null,)"
       R"("member-id":2000,"userName":"Ann","member-Type":"GOLD","userAvatar":null,"referenceId":"",)"
       R"("backOfficeEnabled":1,"isNewUser":0,"UUID":"u-1","isLoggingEnabled":1,"sendLogsToServer":0,"saveLogsToFile":1})"},
  };
  for (const auto& c : cases) {
    // Names the record in a failure, because the functions in the table no longer show which type
    // they were made for.
    SCOPED_TRACE(c.record);
    std::string error;
    // The call fills error before the message is put together, so a refused text is reported with
    // the reader's reason beside the two texts.
    EXPECT_EQ(c.roundTrip(c.text, error), c.text) << error;
  }
}

// The numbered members are lists per tool: 1 is pass, 2 is freeze and 3 is show. A list that is
// present but empty and a list that is missing are different states, and the record has to keep
// them apart.
TEST(Records, ToolSlotsPerTool) {
  auto r = MySerializer::Deserialize<Utils::CreditAndToolCooldown>(
      R"({"tools":{"1":[-1,90],"2":[],"3":[-1]},"credits":5,"cooldownTimeDuration":600})");
  // The lists are optional members inside an optional group, so both levels are asserted before
  // anything is read through them.
  ASSERT_TRUE(r && r->tools);
  ASSERT_TRUE(r->tools->pass && r->tools->freeze && r->tools->show);
  EXPECT_EQ(*r->tools->pass, (std::vector<std::int64_t>{-1, 90}));
  // Member 2 came as [], so the list exists and has no entries.
  EXPECT_TRUE(r->tools->freeze->empty());
  EXPECT_EQ(*r->tools->show, (std::vector<std::int64_t>{-1}));
  EXPECT_FALSE(r->tools->passRemainSeconds) << "computed lists stay absent until the client fills them";
  EXPECT_EQ(r->credits, 5);
  EXPECT_EQ(r->cooldownTimeDuration, 600);

  // Members 2 and 3 and the cooldown length are left out here. The record still reads, and a
  // missing list is absent rather than empty.
  auto missing = MySerializer::Deserialize<Utils::CreditAndToolCooldown>(R"({"tools":{"1":[-1]},"credits":1})");
  ASSERT_TRUE(missing && missing->tools);
  EXPECT_FALSE(missing->tools->freeze);
  // Without a tools member the whole group is absent, one level above the single lists.
  EXPECT_FALSE(MySerializer::Deserialize<Utils::CreditAndToolCooldown>(R"({"credits":1})")->tools);
}

// The JSON names differ from the fields: name fills category and id fills categoryId. An empty
// list of subcategories is a valid category and not a reading error.
TEST(Records, CategoryNamesAndEmptyLists) {
  auto c = MySerializer::Deserialize<Utils::Category>(R"({"name":"Sport","id":3,"subCategories":[]})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->category, "Sport");
  EXPECT_EQ(c->categoryId, 3);
  EXPECT_TRUE(c->subCategories.empty());
}

// JSON keys are text while the map is keyed by integer, so the reader has to convert them and
// refuse those that do not convert completely.
TEST(Records, IntegerKeyedPictures) {
  auto p = MySerializer::Deserialize<Utils::GameplayImagesBufferPOJO>(R"({"images":{"17":"UklGRg=="}})");
  ASSERT_TRUE(p);
  ASSERT_EQ(p->images.size(), 1u);
  ASSERT_TRUE(p->images.contains(17));
  EXPECT_EQ(p->images.at(17), "UklGRg==");

  // Four bad keys and one bad value. The first has no digits and the second is empty; 17 with a
  // trailing space would pass if the conversion stopped at the first character that is no digit;
  // 99999999999 is above 2147483647, the largest 32-bit int. In the last text the key 1 is good,
  // but its value is a list instead of a text.
  for (const char* bad : {R"({"images":{"x":"a"}})", R"({"images":{"":"a"}})", R"({"images":{"17 ":"a"}})",
                          R"({"images":{"99999999999":"a"}})", R"({"images":{"1":[5]}})"}) {
    std::string error;
    // A bad entry fails the whole record instead of being skipped, so a caller does not get a map
    // with pictures silently missing.
    EXPECT_FALSE(MySerializer::Deserialize<Utils::GameplayImagesBufferPOJO>(bad, error)) << bad;
    // rfind with position 0 can match just at the beginning, so this asks that the message starts
    // with the path of the bad entry, not that the path is mentioned somewhere.
    EXPECT_EQ(error.rfind("at 'images.", 0), 0u) << error;
  }
}

// Reads by field, because the round trip shows no more than that reader and writer agree: it would
// still pass if maxStreak were bound to some other field of the same type. Here maxStreak has to
// fill streak, mostPlayedClubId has to fill mostPlayedClub, and id has to fill playerId.
TEST(Records, RenamedMembers) {
  // Two members are enough: the rest of the record may be missing from the text and the read still
  // succeeds.
  auto e = MySerializer::Deserialize<Network::EliminatedEvent>(R"({"maxStreak":6,"mostPlayedClubId":"44"})");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->streak, 6);
  EXPECT_EQ(e->mostPlayedClub, "44");

  auto g = MySerializer::Deserialize<GlobalLeaderboard::LeaderboardHistory>(R"({"id":2000,"flagCode":"gb"})");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->playerId, 2000u);
}

// Member names match without regard to case. The writer uses Device-Type and member-Type, while
// this text has device-Type and MEMBER-TYPE, and both still reach their fields.
TEST(Records, SessionRecordNamesAndDefaults) {
  auto u = MySerializer::Deserialize<Utils::UserIdentifier>(
      R"({"device-Type":"android","member-id":2000,"MEMBER-TYPE":"GOLD","token":"","isLoggingEnabled":2})");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->DeviceType, "android");
  EXPECT_EQ(u->playerId, 2000u);
  EXPECT_EQ(u->memberType, "GOLD");
  EXPECT_EQ(u->token, "") << "present even when empty";
  EXPECT_FALSE(u->userName) << "absent texts stay absent";
  EXPECT_FALSE(u->referenceId);
  // The reader keeps the 2 as it came and does not turn it into a yes or no; that is left to the
  // logger, for which 2 counts as off.
  EXPECT_EQ(u->isLoggingEnabled, 2);
  // An absent number becomes 0, unlike an absent text, so this field cannot tell a missing
  // langVersion from a 0 that was sent.
  EXPECT_EQ(u->langVersion, 0);
}

// show starts as true and changes when the text carries the member. The first entry has none and
// stays shown, the second says false. With a default of false, a language sent without the member
// would disappear from the list.
TEST(Records, LanguageShownUnlessTheServerSaysOtherwise) {
  // The list is the top level of the text, with no object around it. The first entry has its
  // members in alphabetical order instead of declaration order, so reading cannot depend on their
  // position.
  auto list = MySerializer::Deserialize<std::vector<Localization::LanguagePOJO>>(
      R"([{"alpha2":"DE","country":"Germany","flagCode":"DE","id":22,"language":"German","languageCode":"de",)"
      R"("lokaliseCode":"de_DE","translatedLang":"Deutsch"},{"id":40,"show":false}])");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_TRUE((*list)[0].show);
  EXPECT_EQ((*list)[0].lokaliseCode, "de_DE");
  EXPECT_FALSE((*list)[1].show);
}

// An object, a text, a list and no data at all: success has to come through whatever shape data
// has. A data member with a fixed layout would refuse some of these answers and lose the success
// flag with them.
TEST(Records, AccountAnswersTakeAnyData) {
  for (const char* text : {R"({"success":true,"data":{"x":1}})", R"({"success":true,"data":"bye"})",
                           R"({"success":true,"data":[1]})", R"({"success":true})"}) {
    auto r = MySerializer::Deserialize<Network::APIResponse<Utils::LogOutUser>>(text);
    // Stops before r is dereferenced, and prints the text because nothing else tells which round
    // of the loop failed.
    ASSERT_TRUE(r) << text;
    EXPECT_TRUE(r->success);
  }
}

}  // namespace
