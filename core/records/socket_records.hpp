/*
 * Describes message payloads as plain structs whose fields() tuples tie each JSON key to a member
 * pointer, which is what the serializer needs to read or write them. Small records nest by value
 * in larger ones: Tools, QuestionData and QuestionStats make up QuestionEvent, which
 * ValidateAnswerEvent can carry in turn, so a nested type has to be declared before its user. A
 * new member needs both a declaration and an entry in fields(); without the entry it stays out of
 * the JSON while equality still compares it.
 */
#pragma once
// Records carried in the data of socket messages, member by member under their wire names.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/json/my_serializer.hpp"

namespace Varnelo::Network {

// Compares every member in turn, floats exactly, so a record holding a NaN is not even equal to
// itself. The macro is undefined at the end of the header to keep it from includers.
#define VARNELO_EQ(T) friend bool operator==(const T&, const T&) = default

// Tool and life counts inside a game (the REST slot record of the same name is Utils::Tools).
struct Tools {
  std::int32_t freeze = 0;
  std::int32_t pass = 0;
  std::int32_t show = 0;
  std::int32_t life = 0;
  // Static, because the list describes the type and needs no object. The key is a separate string,
  // so a member can be renamed without changing the wire as long as its key stays.
  static constexpr auto fields() {
    return std::tuple{field("freeze", &Tools::freeze), field("pass", &Tools::pass), field("show", &Tools::show),
                      field("life", &Tools::life)};
  }
  VARNELO_EQ(Tools);
};

struct QuestionData {
  std::string question;
  std::int32_t id = 0;
  std::string image;
  static constexpr auto fields() {
    return std::tuple{field("question", &QuestionData::question), field("id", &QuestionData::id),
                      field("image", &QuestionData::image)};
  }
  VARNELO_EQ(QuestionData);
};

struct QuestionStats {
  std::int32_t leftCount = 0;
  std::int32_t rightCount = 0;
  static constexpr auto fields() {
    return std::tuple{field("leftCount", &QuestionStats::leftCount), field("rightCount", &QuestionStats::rightCount)};
  }
  VARNELO_EQ(QuestionStats);
};

struct QuestionEvent {
  // The key question1 holds a single object, not the first element of a list.
  QuestionData question1;
  std::int32_t playerCount = 0;
  Tools tools;
  // A 64-bit number here, whereas StartGameEventData carries the same key as text. Unix
  // milliseconds do not fit 32 bits: 1709301909250 is far above 2147483647.
  std::int64_t nextQuesTime = 0;
  std::int32_t count = 0;
  std::int32_t currentRound = 0;
  QuestionStats questionStats;
  static constexpr auto fields() {
    using E = QuestionEvent;
    return std::tuple{field("question1", &E::question1),       field("playerCount", &E::playerCount),
                      field("tools", &E::tools),               field("nextQuesTime", &E::nextQuesTime),
                      field("count", &E::count),               field("currentRound", &E::currentRound),
                      field("questionStats", &E::questionStats)};
  }
  VARNELO_EQ(QuestionEvent);
};

struct ValidateAnswerEvent {
  std::int32_t qusId = 0;
  // An integer rather than a bool, so the type itself does not limit it to 0 and 1.
  std::int32_t isCorrect = 0;
  // Text here but an unsigned number in AnswerEvent and EliminatedEvent, so matching a reply to a
  // player needs a conversion.
  std::string playerId;
  Tools tools;
  float score = 0;
  float scoreThisQuestion = 0;
  // An empty optional differs from a QuestionEvent full of zeros, so test it before reading the
  // question.
  std::optional<QuestionEvent> questionData;  // the next question, when the server sends it along
  static constexpr auto fields() {
    using E = ValidateAnswerEvent;
    return std::tuple{field("qusId", &E::qusId),
                      field("isCorrect", &E::isCorrect),
                      field("playerId", &E::playerId),
                      field("tools", &E::tools),
                      field("score", &E::score),
                      field("scoreThisQuestion", &E::scoreThisQuestion),
                      field("questionData", &E::questionData)};
  }
  VARNELO_EQ(ValidateAnswerEvent);
};

struct AnswerEvent {
  std::int32_t qusId = 0;
  std::int32_t answer = 0;
  std::string tool;
  // A float holds whole milliseconds exactly up to 16777216, about 4.6 hours; beyond that,
  // neighbouring values start to merge.
  float time = 0;  // milliseconds taken
  std::string lobbyId;
  std::uint64_t playerId = 0;
  // A real bool, so it is set with true or false; ToolEvent uses an integer under the same key.
  bool getQuestion = false;
  std::int32_t currentRound = 0;
  static constexpr auto fields() {
    using E = AnswerEvent;
    return std::tuple{field("qusId", &E::qusId),     field("answer", &E::answer),
                      field("tool", &E::tool),       field("time", &E::time),
                      field("lobbyId", &E::lobbyId), field("playerId", &E::playerId),
                      field("getQuestion", &E::getQuestion), field("currentRound", &E::currentRound)};
  }
  VARNELO_EQ(AnswerEvent);
};

// Shares its keys with AnswerEvent except for answer, so renaming a shared key on the wire means
// editing both lists.
struct ToolEvent {
  std::int32_t qusId = 0;
  std::string tool;
  float time = 0;
  std::string lobbyId;
  std::uint64_t playerId = 0;
  std::int32_t getQuestion = 0;  // a number on the wire, unlike AnswerEvent's bool
  std::int32_t currentRound = 0;
  static constexpr auto fields() {
    using E = ToolEvent;
    return std::tuple{field("qusId", &E::qusId),       field("tool", &E::tool),
                      field("time", &E::time),         field("lobbyId", &E::lobbyId),
                      field("playerId", &E::playerId), field("getQuestion", &E::getQuestion),
                      field("currentRound", &E::currentRound)};
  }
  VARNELO_EQ(ToolEvent);
};

struct EliminatedEvent {
  std::uint64_t playerId = 0;
  Tools tools;
  float score = 0;
  std::int32_t rank = 0;
  float prize = 0;
  std::int32_t roundsCompleted = 0;
  // Travels as "maxStreak", not under the member's name; searching the code for the wire key leads
  // only to the list below.
  std::int32_t streak = 0;
  std::int64_t duration = 0;
  std::string avatarImage;
  std::string flagCode;
  // Travels as "mostPlayedClubId", so the text is the club's id and not a name to display.
  std::string mostPlayedClub;
  std::int32_t playerCount = 0;
  static constexpr auto fields() {
    using E = EliminatedEvent;
    return std::tuple{field("playerId", &E::playerId),
                      field("tools", &E::tools),
                      field("score", &E::score),
                      field("rank", &E::rank),
                      field("prize", &E::prize),
                      field("roundsCompleted", &E::roundsCompleted),
                      field("maxStreak", &E::streak),
                      field("duration", &E::duration),
                      field("avatarImage", &E::avatarImage),
                      field("flagCode", &E::flagCode),
                      field("mostPlayedClubId", &E::mostPlayedClub),
                      field("playerCount", &E::playerCount)};
  }
  VARNELO_EQ(EliminatedEvent);
};

struct StartGameEventData {
  Tools tools;
  std::string lobbyId;
  // Has to be parsed into a 64-bit integer before any arithmetic; comparing it as text would go
  // wrong as soon as the number of digits differs.
  std::string nextQuesTime;  // decimal Unix ms, as text here
  float answerTime = 0;
  std::int32_t playerCount = 0;
  // The key has a lower-case t in "time", here and in the other records that carry it; the
  // spelling is part of the protocol.
  std::int64_t currentServertime = 0;
  static constexpr auto fields() {
    using E = StartGameEventData;
    return std::tuple{field("tools", &E::tools),           field("lobbyId", &E::lobbyId),
                      field("nextQuesTime", &E::nextQuesTime), field("answerTime", &E::answerTime),
                      field("playerCount", &E::playerCount), field("currentServertime", &E::currentServertime)};
  }
  VARNELO_EQ(StartGameEventData);
};

// Used by both LobbyDataEvent and RecentlyJoinedEvent, so a change here alters two messages.
struct LobbyDatum {
  std::string lobbyId;
  std::int64_t gameStartTime = 0;
  std::int32_t playerCount = 0;
  std::int32_t questionCount = 0;
  // A map sorted by its string keys would put "10" before "2", which is why the order of arrival
  // is kept instead.
  OrderedMap<std::string, float> prize;  // in the server's order, as the lobby list shows it
  std::int32_t minimumPlayerCount = 0;
  static constexpr auto fields() {
    using E = LobbyDatum;
    return std::tuple{field("lobbyId", &E::lobbyId),           field("gameStartTime", &E::gameStartTime),
                      field("playerCount", &E::playerCount),   field("questionCount", &E::questionCount),
                      field("prize", &E::prize),               field("minimumPlayerCount", &E::minimumPlayerCount)};
  }
  VARNELO_EQ(LobbyDatum);
};

struct LobbyDataEvent {
  std::vector<LobbyDatum> lobbyData;
  std::int64_t currentServertime = 0;
  static constexpr auto fields() {
    return std::tuple{field("lobbyData", &LobbyDataEvent::lobbyData),
                      field("currentServertime", &LobbyDataEvent::currentServertime)};
  }
  VARNELO_EQ(LobbyDataEvent);
};

struct PlayerRecord {
  // Numeric here, while the leaderboard rows hold playerId as text.
  std::uint64_t playerId = 0;
  std::string avatarImage;
  std::string memberType;
  std::string uName;
  static constexpr auto fields() {
    return std::tuple{field("playerId", &PlayerRecord::playerId), field("avatarImage", &PlayerRecord::avatarImage),
                      field("memberType", &PlayerRecord::memberType), field("uName", &PlayerRecord::uName)};
  }
  VARNELO_EQ(PlayerRecord);
};

struct RecentJointPOJO {
  std::vector<PlayerRecord> recentJoined;
  std::string type;
  static constexpr auto fields() {
    return std::tuple{field("recentJoined", &RecentJointPOJO::recentJoined), field("type", &RecentJointPOJO::type)};
  }
  VARNELO_EQ(RecentJointPOJO);
};

// The key player holds a wrapper object rather than one player: the people who joined are found at
// player.recentJoined.
struct RecentlyJoinedEvent {
  RecentJointPOJO player;
  std::vector<LobbyDatum> lobbyData;
  static constexpr auto fields() {
    return std::tuple{field("player", &RecentlyJoinedEvent::player),
                      field("lobbyData", &RecentlyJoinedEvent::lobbyData)};
  }
  VARNELO_EQ(RecentlyJoinedEvent);
};

struct PlayerConnectedEvent {
  // This record is itself the envelope's data, so on the wire the member sits at data.data.
  // JsonValue avoids committing to a shape.
  JsonValue data;  // not read by the client
  std::int64_t currentServertime = 0;
  static constexpr auto fields() {
    return std::tuple{field("data", &PlayerConnectedEvent::data),
                      field("currentServertime", &PlayerConnectedEvent::currentServertime)};
  }
  VARNELO_EQ(PlayerConnectedEvent);
};

struct LeaderboardData {
  std::string playerId;
  std::int32_t rank = 0;
  std::string uName;
  // Whole points, whereas ValidateAnswerEvent and EliminatedEvent hold score as a float: 12.5
  // there has no exact equal here.
  std::int32_t score = 0;
  std::int32_t roundsCompleted = 0;
  float prize = 0;
  static constexpr auto fields() {
    using E = LeaderboardData;
    return std::tuple{field("playerId", &E::playerId), field("rank", &E::rank),
                      field("uName", &E::uName),       field("score", &E::score),
                      field("roundsCompleted", &E::roundsCompleted), field("prize", &E::prize)};
  }
  VARNELO_EQ(LeaderboardData);
};

struct LeaderBoardEndEvent {
  std::vector<LeaderboardData> leaderboard;
  // Not optional, so a row that was never filled shows as rank 0 with an empty playerId, not as
  // missing.
  LeaderboardData self;  // the player's own row
  static constexpr auto fields() {
    return std::tuple{field("leaderboard", &LeaderBoardEndEvent::leaderboard),
                      field("self", &LeaderBoardEndEvent::self)};
  }
  VARNELO_EQ(LeaderBoardEndEvent);
};

// Repeats the members of LeaderboardData and adds lobbyId, createdAt and image. The two types are
// unrelated to the compiler, so code for one does not accept the other.
struct LeaderboardDataAlt {
  std::string lobbyId;
  std::string playerId;
  std::int32_t rank = 0;
  std::string uName;
  std::int32_t score = 0;
  std::int32_t roundsCompleted = 0;
  float prize = 0;
  // Left as generic JSON, so the record makes no assumption whether the stamp is a number or text.
  JsonValue createdAt;
  std::string image;
  static constexpr auto fields() {
    using E = LeaderboardDataAlt;
    return std::tuple{field("lobbyId", &E::lobbyId), field("playerId", &E::playerId),
                      field("rank", &E::rank),       field("uName", &E::uName),
                      field("score", &E::score),     field("roundsCompleted", &E::roundsCompleted),
                      field("prize", &E::prize),     field("createdAt", &E::createdAt),
                      field("image", &E::image)};
  }
  VARNELO_EQ(LeaderboardDataAlt);
};

struct HistoricLeaderboard {
  std::int64_t gameNo = 0;
  std::string lobbyId;
  // A 64-bit integer, unlike the float under the same key in AnswerEvent and ToolEvent.
  std::int64_t time = 0;
  std::vector<LeaderboardDataAlt> leaderboard;
  // The key is selfData here but self in LeaderBoardEndEvent, and the row type differs as well.
  LeaderboardDataAlt selfData;
  static constexpr auto fields() {
    using E = HistoricLeaderboard;
    return std::tuple{field("gameNo", &E::gameNo), field("lobbyId", &E::lobbyId), field("time", &E::time),
                      field("leaderboard", &E::leaderboard), field("selfData", &E::selfData)};
  }
  VARNELO_EQ(HistoricLeaderboard);
};

// Each entry owns a whole leaderboard, so copying the event copies all rows of all games; pass it
// by reference.
struct LeaderboardHistoryEvent {
  std::vector<HistoricLeaderboard> history;
  std::int64_t currentServertime = 0;
  static constexpr auto fields() {
    return std::tuple{field("history", &LeaderboardHistoryEvent::history),
                      field("currentServertime", &LeaderboardHistoryEvent::currentServertime)};
  }
  VARNELO_EQ(LeaderboardHistoryEvent);
};

#undef VARNELO_EQ

}  // namespace Varnelo::Network
