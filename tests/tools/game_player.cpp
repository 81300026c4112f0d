/*
 * Plays a game as a scripted client and blocks the calling thread until it is over. PlayGame reads
 * the session record, opens the socket, joins a lobby over HTTP and then reacts to each QUESTION
 * with tools in a fixed order until GAME_END or ELIMINATED arrives. Every early return fills
 * PlayedGame::error, so callers test that before they use the other fields.
 */
#include "tools/game_player.hpp"

#include <cctype>
#include <chrono>
#include <fstream>
#include <thread>

#include "server/test_client.hpp"

namespace toolstest {

using nlohmann::json;
using namespace std::chrono_literals;
using varnelo::server::testing::http_request;
using varnelo::server::testing::WsClient;

namespace {

std::string Envelope(const std::string& event, const json& data) {
  return json{{"data", data}, {"metaData", nullptr}, {"eventName", event}, {"code", 200}}.dump();
}

}  // namespace

// The stream is a temporary, so the file is flushed and closed before the path is returned and a
// server can read it. The folder must exist already.
std::string WriteBotSettings(const std::string& folder, double accuracy) {
  const std::string path = folder + "/bots.json";
  std::ofstream(path) << json{{"bots", {{"accuracy", accuracy}}}}.dump();
  return path;
}

PlayedGame PlayGame(int port, const std::string& sessionJson, Strategy strategy) {
  PlayedGame out;
  // Parsing without exceptions turns bad or empty text into a value that is no object, so the
  // empty result of a failed SignIn ends as "no session record".
  const json rec = json::parse(sessionJson, nullptr, false);
  if (!rec.is_object() || !rec.contains("token")) {
    out.error = "no session record";
    return out;
  }
  const std::string token = rec["token"];
  const auto me = rec["member-id"].get<std::uint64_t>();
  const std::string name = rec.value("userName", std::string("player"));
  WsClient ws;
  if (!ws.connect(port, "/socket", token)) {
    out.error = "socket: " + ws.error();
    return out;
  }
  ws.send(Envelope("PLAYER_DETAILS", {{"playerId", me}}));
  auto lobby = ws.wait_for("LOBBY_DATA", 5s);
  if (!lobby || (*lobby)["data"]["lobbyData"].empty()) {
    out.error = "no lobby data";
    return out;
  }
  const std::string lobbyId = (*lobby)["data"]["lobbyData"][0]["lobbyId"];
  // The join goes over HTTP while the socket stays open, because START_GAME arrives on that
  // socket.
  auto join = http_request(port, "POST", "/game-writer/api/lobby/join", token,
                           json{{"objectId", 101}, {"subCategoryId", 11}, {"memberId", me}, {"uName", name},
                                {"lobbyId", lobbyId}, {"lang", "en"}}.dump());
  if (join.status != 200) {
    out.error = "join: " + join.body;
    return out;
  }
  if (!ws.wait_for("START_GAME", 20s)) {
    out.error = "the game did not start";
    return out;
  }
  ws.send(Envelope("FIRST_QUESTION", {{"playerId", std::to_string(me)}, {"lobbyId", lobbyId}, {"token", token}}));
  int questions = 0;
  // The guard counts messages of any kind, not questions: 200 at most, each awaited for up to 8
  // seconds, so the loop ends even if no end event comes.
  for (int guard = 0; guard < 200 && out.endEvent.empty(); ++guard) {
    auto msg = ws.next(8s);
    if (!msg) {
      out.error = "the game stalled";
      return out;
    }
    const std::string event = (*msg)["eventName"];
    const json& data = (*msg)["data"];
    if (event == "GAME_END" || event == "ELIMINATED") {
      out.endEvent = event;
      out.endData = data;
      break;
    }
    if (event != "QUESTION") continue;
    ++questions;
    const json q = data;
    // Questions leave a little before their display time; tools count from that time on.
    std::this_thread::sleep_for(250ms);
    const int qid = q["question1"]["id"];
    // Sends one tool and waits up to 3 seconds for the reply, whose data it returns; without a
    // reply it returns null.
    auto tool = [&](const char* t) {
      ws.send(Envelope("TOOL", {{"qusId", qid}, {"tool", t}, {"time", 50.0}, {"lobbyId", lobbyId}, {"playerId", me},
                                {"getQuestion", 1}, {"currentRound", q["currentRound"]}}));
      auto v = ws.wait_for("VERIFY_TOOL", 3s);
      // The counts are keyed by the tool's name in lower case.
      std::string key = t;
      for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // A tool counts as spent only if the reply is for this question and its count fell, as from
      // 3 to 2. A refused tool leaves the count alone and stays out of toolsSpent.
      const bool spent = v && (*v)["data"]["qusId"] == qid && (*v)["data"]["tools"][key] < q["tools"][key];
      if (spent) out.toolsSpent.emplace_back(t);
      return v ? (*v)["data"] : json();
    };
    if (questions == 1) tool("SHOW");
    if (strategy == Strategy::Lose) continue;
    if (questions == 2) {
      // A frozen card is judged on the device: the verdict is the right answer.
      const json verdict = tool("FREEZE");
      // A verdict without isCorrect counts as 0.
      const int answer = verdict.value("isCorrect", 0) == 1 ? 1 : 0;
      ws.send(Envelope("VERIFY_ANSWER", {{"qusId", qid}, {"answer", answer}, {"tool", "FREEZE"}, {"time", 100.0},
                                         {"lobbyId", lobbyId}, {"playerId", me}, {"getQuestion", true},
                                         {"currentRound", q["currentRound"]}}));
      // The frozen question has its answer now, so it must not get a PASS as well.
      continue;
    }
    tool("PASS");
  }
  if (out.endEvent.empty()) {
    out.error = "the game did not end";
    return out;
  }
  // Asked for only after the end event. If no lobby comes, lobbyData stays null and the game still
  // counts as played.
  ws.send(Envelope("GET_ACTIVE_LOBBIES", {{"playerId", me}}));
  if (auto next = ws.wait_for("LOBBY_DATA", 5s)) out.lobbyData = (*next)["data"];
  ws.close();
  return out;
}

}  // namespace toolstest
