// Reader rules: member matching, defaults, failures and their report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/my_serializer.hpp"
#include "core/records/api_response.hpp"
#include "core/records/rest_records.hpp"
#include "core/records/socket_records.hpp"
#include "session/user_identifier.hpp"

namespace {

using namespace Varnelo;
using Network::MySerializer;

// Captures what the serializer reports, and restores the default sink afterwards.
class SerializerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink captures this fixture, and TearDown has to replace it before the fixture is
    // destroyed; otherwise a later failure report would be pushed into a vector that no longer
    // exists.
    MySerializer::SetErrorSink([this](std::string line) { lines.push_back(std::move(line)); });
  }
  void TearDown() override { MySerializer::SetErrorSink(nullptr); }
  std::vector<std::string> lines;
};

// The defaults 7 and "keep" differ from zero and empty text, so a test can tell a member left
// untouched from one that was read as zero or empty.
struct Sample {
  std::int32_t count = 7;
  std::string name = "keep";
  bool flag = false;
  std::string Name;  // differs from "name" only in case: exact matches win
  static constexpr auto fields() {
    using Network::field;
    return std::tuple{field("count", &Sample::count), field("name", &Sample::name), field("flag", &Sample::flag),
                      field("Name", &Sample::Name)};
  }
};

TEST_F(SerializerTest, CountdownImagesEnvelope) {
  auto r = MySerializer::Deserialize<Network::APIResponse<Utils::CountdownImages>>(
      R"({"success":true,"data":{"images":["a"]},"message":"","display":false})");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->success);
  EXPECT_EQ(r->data.images, std::vector<std::string>{"a"});
  EXPECT_TRUE(lines.empty());
}

// Each row lists all four members after reading, including those the text leaves out. In
// {"NAME":"c"} both name and Name match when case is ignored; name comes first in fields(), so it
// takes the value and Name stays empty. The last row puts a nested unknown value before count, to
// show that the whole of it is skipped and reading goes on behind it.
TEST_F(SerializerTest, MembersMatchExactlyFirstThenIgnoringCase) {
  struct Case {
    const char* text;
    std::int32_t count;
    std::string name;
    std::string Name;
    bool flag;
  };
  const Case cases[] = {
      {R"({"Success":true})", 7, "keep", "", false},                  // unknown member ignored
      {R"({"COUNT":3,"FLAG":true})", 3, "keep", "", true},            // case-insensitive
      {R"({"name":"a","Name":"b"})", 7, "a", "b", false},             // exact beats folded
      {R"({"NAME":"c"})", 7, "c", "", false},                         // first folded match
      {R"({"count":1,"count":2})", 2, "keep", "", false},             // a repeated member: last wins
      {R"({"other":{"deep":[1,2,{"x":null}]},"count":4})", 4, "keep", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto s = MySerializer::Deserialize<Sample>(c.text);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count, c.count);
    EXPECT_EQ(s->name, c.name);
    EXPECT_EQ(s->Name, c.Name);
    EXPECT_EQ(s->flag, c.flag);
  }
  // Unknown and repeated members are accepted without a word to the sink.
  EXPECT_TRUE(lines.empty());
}

// The text also lacks data, message and display, so the envelope has to be accepted with those
// members missing.
TEST_F(SerializerTest, SuccessMatchedWithoutCase) {
  auto r = MySerializer::Deserialize<Network::APIResponse<Utils::LogOutUser>>(R"({"Success":true})");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->success);
}

// Empty text is a failure without a report, unlike the single "{" of the next test, which produces
// one line.
TEST_F(SerializerTest, EmptyTextGivesNoneSilently) {
  EXPECT_FALSE(MySerializer::Deserialize<Sample>(""));
  EXPECT_TRUE(lines.empty());
}

TEST_F(SerializerTest, MalformedTextIsReportedWithTheText) {
  EXPECT_FALSE(MySerializer::Deserialize<Sample>("{"));
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix check. The size check
  // after it proves that some reason follows the prefix, without tying the test to the JSON
  // library's wording.
  EXPECT_EQ(lines[0].rfind("Could not parse json {. ", 0), 0u) << lines[0];
  EXPECT_GT(lines[0].size(), std::string("Could not parse json {. ").size());
}

TEST_F(SerializerTest, BadInputIsRejectedWithAReason) {
  struct Case {
    std::string text;
    std::string reasonPart;
  };
  // The integer rows sit one step outside the 32-bit range: 2147483648 is the maximum plus 1.
  // 1e300 still fits a double and so fails at the member's range check, with a path, while 1e999
  // overflows the double itself and fails in the parser. In the last row the object and 70 arrays
  // make 71 levels under an unknown member, so the limit of 64 holds for skipped values too.
  const std::vector<Case> cases = {
      {R"({"count":"3"})", "at 'count': expected an integer, got a string"},
      {R"({"count":3.5})", "at 'count': expected an integer, got a fraction"},
      {R"({"count":2147483648})", "at 'count': integer out of range"},
      {R"({"count":-2147483649})", "at 'count': integer out of range"},
      {R"({"count":1e300})", "at 'count': integer out of range"},
      {R"({"count":null})", "at 'count': expected an integer, got null"},
      {R"({"flag":1})", "at 'flag': expected a boolean, got an integer"},
      {R"({"name":[1]})", "at 'name': expected a string, got an array"},
      {R"([1,2])", "expected an object, got an array"},
      {R"("text")", "expected an object, got a string"},
      {R"({"count":1e999})", "number overflow"},
      {"{\"name\":\"\xff\"}", "invalid"},
      {R"({"count":1} trailing)", "parse error"},
      {std::string(100, '[') + std::string(100, ']'), "nesting deeper than 64 levels"},
      {"{\"a\":" + std::string(70, '[') + std::string(70, ']') + "}", "nesting deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh text for each case, so that a reason left by the previous one cannot satisfy the
    // check.
    std::string error;
    EXPECT_FALSE(MySerializer::Deserialize<Sample>(c.text, error));
    EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
  }
  EXPECT_TRUE(lines.empty()) << "the overload with an error text reports nothing itself";
}

TEST_F(SerializerTest, PathOfAFailureNamesNestedMembersAndIndexes) {
  std::string error;
  // The first element is valid and the fault lies in the second, which shows that indexes in the
  // path count from 0 and that the path is built through array, object and member.
  EXPECT_FALSE(MySerializer::Deserialize<Network::LobbyDataEvent>(
      R"({"lobbyData":[{"lobbyId":"a"},{"prize":{"first":"x"}}]})", error));
  EXPECT_EQ(error, "at 'lobbyData[1].prize.first': expected a number, got a string");
}

TEST_F(SerializerTest, NumericLimitsOfEachWidth) {
  struct Wide {
    std::uint64_t u = 0;
    std::int64_t s = 0;
    float f = 0;
    static constexpr auto fields() {
      using Network::field;
      return std::tuple{field("u", &Wide::u), field("s", &Wide::s), field("f", &Wide::f)};
    }
  };
  // The largest unsigned and the smallest signed 64-bit values must arrive exactly, which a detour
  // through double would not guarantee. The float member takes a number written as an integer.
  auto w = MySerializer::Deserialize<Wide>(R"({"u":18446744073709551615,"s":-9223372036854775808,"f":3})");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->u, 18446744073709551615u);
  EXPECT_EQ(w->s, INT64_MIN);
  EXPECT_EQ(w->f, 3.0f);

  // Each value lies just outside its member's range or has the wrong sign; 1e39 fits a double but
  // not a float. The last one is exactly 2^64 as a double. UINT64_MAX converted to double also
  // rounds up to 2^64, so a range check written as "greater than the converted maximum" would let
  // it through.
  const char* rejected[] = {R"({"u":-1})", R"({"u":18446744073709551616})", R"({"s":9223372036854775808})",
                            R"({"f":1e39})", R"({"u":1.8446744073709552e19})"};
  for (const char* text : rejected) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(MySerializer::Deserialize<Wide>(text, error));
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
  }
  // An integral value written with a decimal still fits an integer member.
  auto whole = MySerializer::Deserialize<Wide>(R"({"s":-12.0,"u":5e3})");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->s, -12);
  EXPECT_EQ(whole->u, 5000u);
}

TEST_F(SerializerTest, NullsAndNumbersWhereTextIsExpected) {
  // Text members of these records are lenient: null reads as empty text and a number as its
  // digits, so 12 becomes "12". A null questionData is left absent.
  auto q = MySerializer::Deserialize<Network::QuestionData>(R"({"question":null,"id":4,"image":12})");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->question, "");
  EXPECT_EQ(q->image, "12");
  auto v = MySerializer::Deserialize<Network::ValidateAnswerEvent>(R"({"playerId":2000,"questionData":null})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->playerId, "2000");
  EXPECT_FALSE(v->questionData);
}

TEST_F(SerializerTest, FailureLineMasksTokensAndShortensHugeBodies) {
  // The text stops after a comma and cannot be parsed, so the masking has to work on the raw
  // characters. The space before deviceToken's colon checks that the match does not depend on
  // tight spacing, and userName has to stay readable.
  EXPECT_FALSE(MySerializer::Deserialize<Utils::UserIdentifier>(
      R"({"token":"s3cr3t","deviceToken" : "push-123","userName":"bob",)"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("s3cr3t"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("push-123"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(R"("userName":"bob")"), std::string::npos) << lines[0];

  // The opening {"images":[" is 12 characters and 1 << 20 is 1048576, which gives the 1048588
  // expected below. The line states the full length although it carries only a part of the body.
  std::string huge = "{\"images\":[\"" + std::string(1 << 20, 'A');  // unterminated
  std::string line = MySerializer::ParseFailureLine(huge, "reason");
  EXPECT_LT(line.size(), 20000u);
  EXPECT_NE(line.find("(1048588 characters). reason"), std::string::npos);
}

TEST_F(SerializerTest, WritingAStringMapKeepsInsertionOrder) {
  Network::OrderedMap<std::string, Network::JsonValue> body;
  body["lobbyId"] = "L1";
  body["memberId"] = 2000;
  EXPECT_EQ(MySerializer::Serialize(body), R"({"lobbyId":"L1","memberId":2000})");
  // The first body happens to be in alphabetical order, so a sorting map would pass it too; this
  // reversed one proves that insertion order is kept.
  Network::OrderedMap<std::string, Network::JsonValue> reversed;
  reversed["memberId"] = 2000;
  reversed["lobbyId"] = "L1";
  EXPECT_EQ(MySerializer::Serialize(reversed), R"({"memberId":2000,"lobbyId":"L1"})");
}

TEST_F(SerializerTest, BigTranslationTableReadsInOrderAndFinds) {
  std::string text = "{";
  // Entry i has the key k(4999 - i) and the value v(i), so keys run from k4999 down to k0 and k17
  // belongs to i = 4982. The k4999 appended afterwards repeats the first key, which is why the
  // size stays 5000 and k0 stays last.
  for (int i = 0; i < 5000; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(4999 - i) + "\":\"v" + std::to_string(i) + "\"";
  text += ",\"k4999\":\"again\"}";
  auto table = MySerializer::Deserialize<Network::OrderedMap<std::string, std::string>>(text);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 5000u);
  EXPECT_EQ(table->begin()->first, "k4999") << "a repeated key keeps its first position";
  EXPECT_EQ(table->begin()->second, "again") << "and takes the last value";
  ASSERT_TRUE(table->contains("k17"));
  EXPECT_EQ(table->at("k17"), "v4982");
  EXPECT_EQ((table->end() - 1)->first, "k0");
}

}  // namespace
