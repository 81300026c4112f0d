#pragma once
// The battle royale rules, apart from any transport: lobbies on a schedule, bots, rounds on
// the server clock, answers and tools, lives, elimination, ranks and prizes. Every entry
// point takes the game's lock; outgoing socket messages leave through the sink, addressed
// to a member, while that lock is held (the sink must not call back into the game).
// Messages for many members at once (a question, the lobby's joins) leave through the
// fan-out as one shared text when one is set.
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
#include "server/lobby_writer.hpp"
#include "server/rules.hpp"
#include "server/settings.hpp"
#include "server/store.hpp"
#include "server/wire.hpp"

namespace varnelo::server {

struct Lobby;
struct Player;

class Game : public Rules {
public:
  using Sink = std::function<void(std::uint64_t member, const std::string& text)>;
  using Fanout = std::function<void(const std::vector<std::uint64_t>& members, const std::shared_ptr<const std::string>& text)>;
  // The sink's member for a message to every connected socket.
  static constexpr std::uint64_t kEveryone = 0;

  Game(const Settings& settings, Store& store, const Content& content, const Clock& clock, Sink sink,
       std::uint32_t seed = std::random_device{}());
  ~Game() override;

  // Set before start(); without one, many-member messages go through the sink one by one.
  void set_fanout(Fanout fanout);
  // Opens the first lobby and the next one.
  void start();
  // Commits the joins still queued and stops taking new ones; their answers are given.
  void stop_writer();
  // Runs everything that is due on the clock.
  void tick();
  // When tick next has work; the transport sleeps until then.
  std::int64_t next_due_ms();

  // One socket message from an authenticated member (token already checked by the caller).
  void on_socket_text(std::uint64_t member, const std::string& text) override;

  // REST operations; member is the one named by the request's token.
  // A join is answered once it is on disk: done runs on the store writer's thread then, or
  // at once when the join is refused.
  void join_async(std::uint64_t member, const json& body, JoinDone done) override;
  // The same, waiting for the answer; never called from inside the game.
  RestResult join(std::uint64_t member, const json& body);
  RestResult rejoin(std::uint64_t member, const json& body) override;
  RestResult exit(std::uint64_t member, const json& body) override;
  RestResult player_state(std::uint64_t member, const std::string& lobby_id) override;
  // Picture keys of the member's next questions, by question id.
  RestResult gameplay_images(std::uint64_t member, const std::string& lobby_id, std::map<int, std::string>& keys) override;

  // The right answer of a listed question (for operators' checks and the rule tests).
  std::optional<bool> truth_of_question(int id);
  // Picture key of a question of a listed lobby; empty when unknown.
  std::string picture_of_question(int id) override;
  std::string media_base() const override;

private:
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
  bool on_player_details(std::uint64_t member, const json& data, std::int64_t now);
  bool on_active_lobbies(std::uint64_t member, const json& data, std::int64_t now);
  bool on_watch_lobby(std::uint64_t member, const json& data, std::int64_t now);
  bool on_leaderboard_history(std::uint64_t member, const json& data, std::int64_t now);
  bool on_watch_game(std::uint64_t member, const json& data, std::int64_t now);
  bool on_first_question(std::uint64_t member, const json& data, std::int64_t now);
  bool handle_answer(std::uint64_t member, const json& data, std::int64_t now);
  bool handle_tool(std::uint64_t member, const json& data, std::int64_t now);
  void make_bot_pool();
  void schedule_bots(Lobby& current, std::int64_t now);
  void bot_joins(Lobby& lobby, std::int64_t now);
  void plan_bot(Lobby& lobby, Player& p);
  bool add_player(Lobby& lobby, const Member& m, int topic, bool bot, std::int64_t now,
                  const std::string& display_name = {}, bool on_disk = false);
  RestResult check_join(std::uint64_t member, const json& body, const std::optional<Member>& m);
  RestResult finish_join(const Member& m, const std::string& lobby_id, const LobbyMemberRow& row, bool saved,
                         const std::string& error);
  void open_round(Lobby& lobby);
  void settle(Lobby& lobby, Player& p);
  void push_recent(Lobby& lobby);
  void make_questions(Lobby& lobby);
  void restore_lobbies(std::int64_t now);
  std::int64_t deadline(const Lobby& lobby, const Player& p) const;

  ojson lobby_list() const;
  void send(std::uint64_t member, const std::string& event, const ojson& data, int code = 200);
  void send_to(const std::vector<std::uint64_t>& members, std::string text);
  void refuse(std::uint64_t member, int code, const std::string& message);
  void send_lobby_data(std::uint64_t member);

  const Settings& settings_;
  Store& store_;
  const Content& content_;
  const Clock& clock_;
  Sink sink_;
  Fanout fanout_;
  std::mt19937 rng_;
  // Taken once by each public entry point and never again below one: no entry point calls
  // another while holding it, and neither the sink, the fan-out nor the store calls back in.
  std::mutex mu_;
  std::deque<std::unique_ptr<Lobby>> lobbies_;  // open ones first: [current, next], then running, done
  std::vector<Member> bot_pool_;
  std::int64_t lobby_seq_ = 0;
  std::int64_t next_ping_ms_ = 0;
  int question_seq_ = 1;
  std::set<std::uint64_t> joining_;  // members whose join is on its way to the disk
  std::unique_ptr<LobbyWriter> writer_;
};

}  // namespace varnelo::server
