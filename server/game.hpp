#pragma once
// The battle royale rules, apart from any transport: lobbies on a schedule, bots, rounds on
// the server clock, answers and tools, lives, elimination, ranks and prizes. Every entry
// point takes the game's lock; outgoing socket messages leave through the sink, addressed
// to a member, while that lock is held (the sink must not call back into the game).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "server/clock.hpp"
#include "server/content.hpp"
#include "server/settings.hpp"
#include "server/store.hpp"
#include "server/wire.hpp"

namespace varnelo::server {

struct RestResult {
  int status = 200;
  std::string message;
  ojson data;
  bool display = false;
  bool ok() const { return status == 200; }
};

class Game {
public:
  using Sink = std::function<void(std::uint64_t member, const std::string& text)>;
  // The sink's member for a message to every connected socket.
  static constexpr std::uint64_t kEveryone = 0;

  Game(const Settings& settings, Store& store, const Content& content, const Clock& clock, Sink sink,
       std::uint32_t seed = std::random_device{}());
  ~Game();

  // Opens the first lobby and the next one.
  void start();
  // Runs everything that is due on the clock.
  void tick();
  // When tick next has work; the transport sleeps until then.
  std::int64_t next_due_ms();

  // One socket message from an authenticated member (token already checked by the caller).
  void on_socket_text(std::uint64_t member, const std::string& text);

  // REST operations; member is the one named by the request's token.
  RestResult join(std::uint64_t member, const json& body);
  RestResult rejoin(std::uint64_t member, const json& body);
  RestResult exit(std::uint64_t member, const json& body);
  RestResult player_state(std::uint64_t member, const std::string& lobby_id);
  // Picture keys of the member's next questions, by question id.
  RestResult gameplay_images(std::uint64_t member, const std::string& lobby_id, std::map<int, std::string>& keys);

  // The right answer of a listed question (for operators' checks and the rule tests).
  std::optional<bool> truth_of_question(int id);
  // Picture key of a question of a listed lobby; empty when unknown.
  std::string picture_of_question(int id);
  std::string media_base() const;

private:
  struct Player;
  struct Lobby;

  Lobby* find_lobby(const std::string& id);
  Lobby* lobby_of(std::uint64_t member, bool running_only);
  Lobby& open_lobby(std::int64_t start_ms);
  void promote(std::int64_t now);
  void advance(Lobby& lobby, std::int64_t now);
  void start_game(Lobby& lobby, std::int64_t now);
  void send_question(Lobby& lobby, Player& p, const char* event = "QUESTION");
  void close_round(Lobby& lobby, std::int64_t now);
  void end_game(Lobby& lobby, std::int64_t now);
  void settle_answer(Lobby& lobby, Player& p, int answer, std::int64_t now, bool reply);
  void handle_answer(std::uint64_t member, const json& data);
  void handle_tool(std::uint64_t member, const json& data);
  void bot_joins(Lobby& lobby, std::int64_t now);
  bool add_player(Lobby& lobby, const Member& m, int topic, bool bot, std::int64_t now,
                  const std::string& display_name = {});
  void make_questions(Lobby& lobby);
  void restore_lobbies(std::int64_t now);
  std::int64_t deadline(const Lobby& lobby, const Player& p) const;

  ojson lobby_datum(const Lobby& lobby) const;
  ojson lobby_list() const;
  ojson player_record(const Player& p) const;
  ojson recent_joined(const Lobby& lobby) const;
  ojson tools_json(const Player& p) const;
  ojson question_event(const Lobby& lobby, const Player& p) const;
  ojson eliminated_event(const Lobby& lobby, const Player& p) const;
  ojson leaderboard_history(std::uint64_t member);
  void send(std::uint64_t member, const std::string& event, const ojson& data, int code = 200);
  void refuse(std::uint64_t member, int code, const std::string& message);
  void send_lobby_data(std::uint64_t member);

  const Settings& settings_;
  Store& store_;
  const Content& content_;
  const Clock& clock_;
  Sink sink_;
  std::mt19937 rng_;
  std::recursive_mutex mu_;
  std::deque<std::unique_ptr<Lobby>> lobbies_;  // open ones first: [current, next], then running, done
  std::vector<Member> bot_pool_;
  std::int64_t lobby_seq_ = 0;
  std::int64_t next_ping_ms_ = 0;
  int question_seq_ = 1;
};

}  // namespace varnelo::server
