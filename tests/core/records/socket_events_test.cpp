// Event kinds and their wire names, the envelope, and the incoming-message path.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/records/socket_events.hpp"
#include "core/records/socket_records.hpp"

namespace {

using namespace Varnelo::Network;

// Pins the pairs where the enumerator and the wire text differ. NEW_QUESTION travels as
// "NEW_QUESTIONS" and LEARDERBOARD as "LEADERBOARD". The answer pair crosses over: "ANSWER" on the
// wire is VALIDATE_ANSWER, while the kind ANSWER is sent as "VERIFY_ANSWER". Swapping those two
// rows would still compile and would send replies to the wrong handler.
TEST(SocketEventMapping, WireNamesBothWays) {
  struct Case {
    SocketEvents kind;
    const char* wire;
  };
  const Case cases[] = {
      {SocketEvents::START_GAME, "START_GAME"},
      {SocketEvents::QUESTION, "QUESTION"},
      {SocketEvents::NEW_QUESTION, "NEW_QUESTIONS"},
      {SocketEvents::VALIDATE_ANSWER, "ANSWER"},
      {SocketEvents::ANSWER, "VERIFY_ANSWER"},
      {SocketEvents::LEARDERBOARD, "LEADERBOARD"},
      {SocketEvents::VERIFY_TOOL, "VERIFY_TOOL"},
      {SocketEvents::GET_ACTIVE_LOBBIES, "GET_ACTIVE_LOBBIES"},
      {SocketEvents::FIRST_QUESTION, "FIRST_QUESTION"},
      {SocketEvents::WATCH_GAME, "WATCH_GAME"},
      {SocketEvents::ROUND_RESULT, "ROUND_RESULT"},
      {SocketEvents::WATCH_END, "WATCH_END"},
      {SocketEvents::PONG, "PONG"},
  };
  for (const auto& c : cases) {
    // The trace puts the wire name into a failure message, since both checks below look the same
    // for each row.
    SCOPED_TRACE(c.wire);
    EXPECT_EQ(SocketEventMapping::GetString(c.kind), std::optional<std::string_view>(c.wire));
    EXPECT_EQ(SocketEventMapping::GetEnum(c.wire), c.kind);
  }
  // Every kind with a wire name maps back to itself.
  for (int i = 0; i <= 28; ++i) {
    // Walks the raw values 0 to 28, so a kind left out of the table above is still checked. A kind
    // without a wire name gives an empty optional and is skipped. A new enumerator above 28 needs
    // the bound raised here and in the late-frame test.
    auto kind = static_cast<SocketEvents>(i);
    if (auto wire = SocketEventMapping::GetString(kind)) {
      EXPECT_EQ(SocketEventMapping::GetEnum(*wire), kind) << i;
    }
  }
}

TEST(SocketEventMapping, UnknownAndUnnamedKinds) {
  // Matching is exact. Lower case, a missing final S, a trailing space and the enumerator's own
  // spelling all fail. DISCONNECT and UNDEFINED exist as kinds but have no wire name, so their
  // text is not recognised either.
  for (const char* wire : {"answer", "NEW_QUESTION", "LEARDERBOARD", "DISCONNECT", "UNDEFINED", "", "ANSWER "})
    EXPECT_EQ(SocketEventMapping::GetEnum(wire), SocketEvents::UNDEFINED) << wire;
  EXPECT_FALSE(SocketEventMapping::GetString(SocketEvents::UNDEFINED));
  EXPECT_FALSE(SocketEventMapping::GetString(SocketEvents::DISCONNECT));
  // Values outside the enum, above and below, must give an empty optional and not index past a
  // table.
  EXPECT_FALSE(SocketEventMapping::GetString(static_cast<SocketEvents>(99)));
  EXPECT_FALSE(SocketEventMapping::GetString(static_cast<SocketEvents>(-1)));
}

TEST(SocketMessageEvent, OutgoingEnvelopes) {
  struct Case {
    SocketMessageEvent message;
    const char* text;
  };
  // Positional initialisation, so the order of AnswerEvent's fields matters: 3 is qusId, 1 is
  // answer, 2000 is playerId and 2 is currentRound. 1520.5 is exact in a float, so the text shows
  // no rounding digits.
  AnswerEvent answer{3, 1, "", 1520.5f, "L1", 2000, true, 2};
  // The texts fix the key order data, metaData, eventName, code, with null metaData and code 200
  // when only a kind and data are given. The last row shows that a kind without a wire name is
  // still serialised, with eventName null.
  const Case cases[] = {
      {SocketMessageEvent(SocketEvents::GET_ACTIVE_LOBBIES, JsonValue{{"playerId", 2000}}),
       R"({"data":{"playerId":2000},"metaData":null,"eventName":"GET_ACTIVE_LOBBIES","code":200})"},
      {SocketMessageEvent(SocketEvents::ANSWER, answer),
       R"({"data":{"qusId":3,"answer":1,"tool":"","time":1520.5,"lobbyId":"L1","playerId":2000,)"
       R"("getQuestion":true,"currentRound":2},"metaData":null,"eventName":"VERIFY_ANSWER","code":200})"},
      {SocketMessageEvent(SocketEvents::PONG, JsonValue::object()),
       R"({"data":{},"metaData":null,"eventName":"PONG","code":200})"},
      {SocketMessageEvent(SocketEvents::DISCONNECT, JsonValue::object()),
       R"({"data":{},"metaData":null,"eventName":null,"code":200})"},
  };
  for (const auto& c : cases) EXPECT_EQ(MySerializer::Serialize(c.message), c.text);
}

TEST(DecodeIncoming, WhatReachesTheHub) {
  struct Case {
    const char* text;
    IncomingStatus status;
    SocketEvents kind;
    const char* data;
  };
  // Keys match whatever their case, and a failing or malformed code does not stop a message.
  // String data arrives unquoted and unescaped; other data arrives as compact JSON, so [1, 2.5]
  // becomes [1,2.5]. An unknown or absent name is still raised, as UNDEFINED. Null or absent data
  // gives NoData and resets the kind to UNDEFINED, while PING and PONG are dropped but keep
  // theirs.
  const Case cases[] = {
      {R"({"eventName":"ANSWER","data":{"qusId":4},"code":200})", IncomingStatus::Raise,
       SocketEvents::VALIDATE_ANSWER, R"({"qusId":4})"},
      {R"({"data":{"a":[1, 2.5]},"metaData":{"x":1},"eventName":"NEW_QUESTIONS","code":500})", IncomingStatus::Raise,
       SocketEvents::NEW_QUESTION, R"({"a":[1,2.5]})"},
      {R"({"EVENTNAME":"LEADERBOARD","Data":[]})", IncomingStatus::Raise, SocketEvents::LEARDERBOARD, "[]"},
      {R"({"eventName":"VERIFY_ANSWER","data":"done \"ok\""})", IncomingStatus::Raise, SocketEvents::ANSWER,
       R"(done "ok")"},
      {R"({"eventName":"LOBBY_DATA","data":12345678901})", IncomingStatus::Raise, SocketEvents::LOBBY_DATA,
       "12345678901"},
      {R"({"eventName":"SOMETHING_NEW","data":{}})", IncomingStatus::Raise, SocketEvents::UNDEFINED, "{}"},
      {R"({"data":{}})", IncomingStatus::Raise, SocketEvents::UNDEFINED, "{}"},
      {R"({"eventName":"LOBBY_DATA","data":null})", IncomingStatus::NoData, SocketEvents::UNDEFINED, ""},
      {R"({"eventName":"LOBBY_DATA"})", IncomingStatus::NoData, SocketEvents::UNDEFINED, ""},
      {R"({"eventName":"PING","data":{}})", IncomingStatus::Dropped, SocketEvents::PING, ""},
      {R"({"eventName":"PONG","data":{}})", IncomingStatus::Dropped, SocketEvents::PONG, ""},
      {R"({"eventName":"QUESTION","data":{},"code":"weird","metaData":[[[]]]})", IncomingStatus::Raise,
       SocketEvents::QUESTION, "{}"},
      {"not json", IncomingStatus::NotEnvelope, SocketEvents::UNDEFINED, ""},
      {"", IncomingStatus::NotEnvelope, SocketEvents::UNDEFINED, ""},
      {"[1]", IncomingStatus::NotEnvelope, SocketEvents::UNDEFINED, ""},
      {R"({"eventName":["QUESTION"],"data":{}})", IncomingStatus::NotEnvelope, SocketEvents::UNDEFINED, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    IncomingMessage m = DecodeIncoming(c.text);
    EXPECT_EQ(m.status, c.status);
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.data, c.data);
    // Both sides are booleans: the error text is empty exactly when the status is something other
    // than NotEnvelope.
    EXPECT_EQ(m.error.empty(), c.status != IncomingStatus::NotEnvelope) << m.error;
  }
}

TEST(DecodeIncoming, DataReadsIntoItsRecord) {
  const char* text =
      R"({"data":{"question1":{"question":"Water boils at 100 C at sea level.","id":41,"image":"q41.webp"},)"
      R"("playerCount":12,"tools":{"freeze":1,"pass":2,"show":0,"life":3},"nextQuesTime":1717171717000,)"
      R"("count":5,"currentRound":4,"questionStats":{"leftCount":5,"rightCount":7}},)"
      R"("metaData":null,"eventName":"QUESTION","code":200})";
  IncomingMessage m = DecodeIncoming(text);
  ASSERT_EQ(m.status, IncomingStatus::Raise);
  // Reads the same record by two routes, from the extracted data text and from the whole envelope.
  // Equal results show that cutting the data out and writing it again loses nothing.
  auto viaHub = MySerializer::Deserialize<QuestionEvent>(m.data);
  auto direct = MySerializer::Deserialize<TypedSocketMessage<QuestionEvent>>(text);
  ASSERT_TRUE(viaHub);
  ASSERT_TRUE(direct && direct->data);
  EXPECT_EQ(*viaHub, *direct->data);
  EXPECT_EQ(viaHub->question1.id, 41);
  // This value does not fit in 32 bits, so a narrower field or a trip through float would show
  // here.
  EXPECT_EQ(viaHub->nextQuesTime, 1717171717000);
  EXPECT_EQ(viaHub->tools.life, 3);
  EXPECT_EQ(viaHub->questionStats.rightCount, 7);
  EXPECT_EQ(direct->eventName, "QUESTION");
}

TEST(DecodeIncoming, ValidationRepliesGoToTheLatePartOfTheFrame) {
  // Tests all the values from 0 to 28, so a kind that becomes late by accident fails as well as
  // one that stops being late. ANSWER itself must stay false; the reply that arrives as "ANSWER"
  // is VALIDATE_ANSWER.
  for (int i = 0; i <= 28; ++i) {
    auto kind = static_cast<SocketEvents>(i);
    EXPECT_EQ(IsLateFrameEvent(kind), kind == SocketEvents::VALIDATE_ANSWER || kind == SocketEvents::VERIFY_TOOL)
        << SocketEventName(kind);
  }
}

}  // namespace
