/*
 * Plays one short game against a server process it starts and keeps the raw messages and pictures
 * in a GameFixture. It opens a session, introduces the player over the socket, joins the first
 * lobby listed there through HTTP and waits for the game to start. Each round then reads a
 * question, learns the answer with FREEZE where it can, answers and stores the verdict, until the
 * server announces an end. Socket waits have timeouts, and when a required step fails its message
 * is returned at once, leaving the fixture partly filled.
 */
#include "screenshots/game_fixture.hpp"

#include <chrono>
#include <thread>

#include "server/test_client.hpp"
#include "support/server_process.hpp"

namespace gameplay_test {

using nlohmann::json;
using namespace std::chrono_literals;
using varnelo::server::testing::http_request;
using varnelo::server::testing::WsClient;

namespace {
std::string Envelope(const std::string& event, const json& data) {
  return json{{"data", data}, {"metaData", nullptr}, {"eventName", event}, {"code", 200}}.dump();
}

// Question times are wall-clock milliseconds, so they are compared with system_clock, not
// steady_clock. The extra 5 ms make the wake-up land just after the moment; a time already past
// returns at once.
void SleepUntilServerMs(std::int64_t ms) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  if (ms > now) std::this_thread::sleep_for(std::chrono::milliseconds(ms - now + 5));
}

// The next message of one of the given kinds.
std::optional<json> NextOf(WsClient& ws, std::initializer_list<const char*> events, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // One deadline covers the whole wait: a message of another kind is dropped and the next wait
  // gets only the time left, so unrelated traffic cannot stretch the timeout.
  while (std::chrono::steady_clock::now() < until) {
    auto m = ws.next(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
    if (!m) return std::nullopt;
    const std::string name = m->value("eventName", "");
    for (const char* e : events)
      if (name == e) return m;
  }
  return std::nullopt;
}
}  // namespace

std::string CollectGameFixture(GameFixture& out) {
  if (!test_support::ServerProcess::available()) return "this build has no varnelo-server";
  test_support::ServerProcess server;
  // The non-throwing parse turns malformed text into a discarded value, which the is_object test
  // then rejects.
  const json record = json::parse(server.session("Shooter"), nullptr, false);
  if (!record.is_object()) return "no session record";
  const std::string token = record.value("token", "");
  const std::uint64_t me = record.value("member-id", std::uint64_t{0});
  const int port = server.port();
  WsClient ws;
  if (!ws.connect(port, "/socket", token)) return "socket: " + ws.error();
  ws.send(Envelope("PLAYER_DETAILS", {{"playerId", me}, {"userName", "Shooter"}}));
  auto lobby = ws.wait_for("LOBBY_DATA", 5s);
  if (!lobby) return "no LOBBY_DATA";
  const std::string lobbyId = (*lobby)["data"]["lobbyData"][0]["lobbyId"];
  auto join = http_request(port, "POST", "/game-writer/api/lobby/join", token,
                           json{{"objectId", 101}, {"subCategoryId", 11}, {"memberId", me}, {"uName", "Shooter"},
                                {"lobbyId", lobbyId}, {"lang", "en"}}.dump());
  if (join.status != 200) return "join: " + join.body;
  auto countdown = http_request(port, "GET", "/game-reader/api/images/countdown-image-by-tag?tagId=101", token).json();
  if (countdown.contains("data") && countdown["data"]["images"].is_array() && !countdown["data"]["images"].empty())
    out.countdown = countdown["data"]["images"][0];
  if (auto pic = http_request(port, "GET", "/media/categories/101.webp", ""); pic.status == 200)
    out.categoryPicture = pic.body;
  for (const char* lang : {"de_DE", "ja_JP"}) {
    auto r = http_request(port, "GET", std::string("/affiliate-reader/translate/") + lang + "/applanguage?device=ORBIT",
                          token).json();
    if (r.contains("data") && r["data"].is_object()) out.tables[lang] = r["data"];
  }
  // Merges by question id, so repeated calls add new pictures and overwrite known ones. JSON keys
  // are text, hence stoi: "41" becomes 41.
  auto batch = [&] {
    auto r = http_request(port, "GET",
                          "/game-reader/api/gameplay-images?memberId=" + std::to_string(me) + "&lobbyId=" + lobbyId,
                          token).json();
    if (r.contains("data") && r["data"]["images"].is_object())
      for (const auto& [id, text] : r["data"]["images"].items()) out.images[std::stoi(id)] = text;
  };
  batch();
  auto start = ws.wait_for("START_GAME", 15s);
  if (!start) return "no START_GAME";
  out.startGame = (*start)["data"];
  batch();
  for (int round = 0; round < 10; ++round) {
    auto m = NextOf(ws, {"QUESTION", "NEW_QUESTIONS", "ELIMINATED", "GAME_END"}, 10s);
    if (!m) return "no question in round " + std::to_string(round);
    const std::string name = (*m)["eventName"];
    if (name == "ELIMINATED" || name == "GAME_END") {
      out.endEvent = name;
      out.endData = (*m)["data"];
      return {};
    }
    const json q = (*m)["data"];
    out.questions.push_back(q);
    // A question whose picture no earlier batch brought triggers another fetch before it is
    // answered.
    if (out.images.count(q["question1"]["id"].get<int>()) == 0) batch();
    SleepUntilServerMs(q["nextQuesTime"].get<std::int64_t>());
    const int id = q["question1"]["id"];
    const int roundNo = q["currentRound"];
    // FREEZE tells the right answer.
    int truth = -1;
    if (q["tools"]["freeze"].get<int>() > 0) {
      ws.send(Envelope("TOOL", {{"qusId", id}, {"tool", "FREEZE"}, {"time", 10}, {"lobbyId", lobbyId},
                                {"playerId", me}, {"getQuestion", 1}, {"currentRound", roundNo}}));
      auto reply = ws.wait_for("VERIFY_TOOL", 3s);
      if (!reply) return "no VERIFY_TOOL";
      if (round == 0) out.freezeReply = (*reply)["data"];
      // The reply counts only if the number of freezes fell, say from 2 to 1; otherwise truth
      // stays -1, meaning unknown.
      if ((*reply)["data"]["tools"]["freeze"].get<int>() < q["tools"]["freeze"].get<int>())
        truth = (*reply)["data"]["isCorrect"];
    }
    const bool right = round == 0;
    // With truth 0, round 0 answers 0 to be right, while a later round answers 1 - 0 = 1 to be
    // wrong. An unknown truth answers 1, which may turn out either way.
    const int answer = truth < 0 ? 1 : (right ? truth : 1 - truth);
    ws.send(Envelope("VERIFY_ANSWER", {{"qusId", id}, {"answer", answer}, {"tool", ""}, {"time", 400},
                                       {"lobbyId", lobbyId}, {"playerId", me}, {"getQuestion", true},
                                       {"currentRound", roundNo}}));
    auto verdict = ws.wait_for("ANSWER", 3s);
    if (!verdict) return "no verdict";
    // These three lists grow together, so one index names the same round in each; correct follows
    // the server's verdict, not the intended result.
    out.verdicts.push_back((*verdict)["data"]);
    out.answers.push_back(answer);
    out.correct.push_back((*verdict)["data"]["isCorrect"].get<int>() == 1);
  }
  return "the game did not end";
}

}  // namespace gameplay_test
