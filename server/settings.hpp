#pragma once
// Every value an operator may change: addresses, timings, bots, economy. Defaults suit a
// person at a desk; the fast profile suits tests and demos.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnelo::server {

struct Timings {
  std::int64_t lobby_countdown_ms = 45'000;  // first lobby opens this long before its game
  std::int64_t lobby_gap_ms = 20'000;        // between a game's end and the next start
  std::int64_t first_question_delay_ms = 8'000;  // start countdown on the client
  std::int64_t answer_ms = 10'000;
  std::int64_t grace_ms = 750;         // transport slack on top of the answer time
  std::int64_t intermission_ms = 3'000;  // from a round's close to the next question
  std::int64_t question_lead_ms = 1'000;  // questions leave this early, shown at their time
  int questions_per_game = 12;
  int min_players = 2;
  int lives = 3;
  std::int64_t recent_joined_ms = 1'000;  // a lobby's new joins reach its players in one push this often
};

struct BotSettings {
  int count = 5;            // bots joining each lobby
  double accuracy = 0.7;    // chance of a right answer
  std::int64_t min_delay_ms = 1'500;
  std::int64_t max_delay_ms = 7'000;
  std::int64_t join_spread_ms = 10'000;  // bots join over this span after a lobby opens
};

// One process (the default) or one part of a cluster: gateways (REST and sockets) in front,
// coordinators (the rules) behind, NATS between them, PostgreSQL as the store.
struct ClusterSettings {
  std::string role;      // empty: one process with SQLite; "gateway" or "coordinator"
  std::string nats_url;  // e.g. nats://127.0.0.1:4222; credentials may be part of it
  std::string postgres;  // libpq connection string, e.g. "host=/run/pg dbname=varnelo"
  std::string node;      // this process's name in leases and logs; empty: host name and pid
  std::int64_t lease_ms = 3'000;  // a coordinator that stops renewing loses its games this late
  int store_connections = 4;      // PostgreSQL connections of a gateway
  std::int64_t request_timeout_ms = 3'000;  // a gateway's wait for the owner's answer
};

struct Settings {
  std::string host = "127.0.0.1";
  int port = 8640;
  std::string data_dir;  // empty: the user's data folder
  std::string public_base;  // empty: http(s)://host:port
  std::string game_reader_prefix = "/game-reader/";
  std::string game_writer_prefix = "/game-writer/";
  std::string affiliate_reader_prefix = "/affiliate-reader/";
  std::string affiliate_writer_prefix = "/affiliate-writer/";
  std::string media_prefix = "/media/";
  std::string socket_path = "/socket";
  std::string tls_cert;  // both set: serve TLS only
  std::string tls_key;
  std::size_t body_limit = 8u << 20;  // monitoring batches can be large
  std::size_t ws_message_limit = 64u << 10;
  int ws_messages_per_second = 50;  // a flood beyond this closes the socket
  int ws_sockets_per_member = 4;  // a member's newest sockets; an older one is closed
  std::int64_t ws_ping_ms = 20'000;  // a PING to every socket this often; 0: none
  int ws_frames_per_second = 100;  // every frame counts, pings and empty pieces too
  // Open connections of every kind; 0: as many as the open-files limit allows with room to spare.
  int max_connections = 0;
  int signed_in_reserve_percent = 25;  // of max_connections, kept for signed-in sockets
  std::int64_t header_timeout_ms = 10'000;  // for a request's header, also between requests
  std::int64_t request_timeout_ms = 60'000;  // for its body and the answer
  std::int64_t accept_backoff_ms = 1'000;  // the longest pause after a failed accept
  // REST calls per member: a bucket of `burst` refilled at the rate; 0 turns a limit off.
  double rest_per_second = 20;
  int rest_burst = 60;
  double monitoring_per_minute = 6;
  int monitoring_burst = 3;
  // Stored monitoring records: the oldest go first past either limit.
  std::int64_t monitoring_max_bytes = 256ll << 20;
  std::int64_t monitoring_max_age_ms = 7ll * 24 * 3600 * 1000;
  int threads = 2;

  Timings timings;
  BotSettings bots;
  ClusterSettings cluster;

  int tool_slots = 3;
  std::int64_t tool_cooldown_ms = 10 * 60'000;
  std::int64_t refresh_cost = 1;  // credits per cooling slot
  std::int64_t start_credits = 50;
  int image_batch = 5;
  std::vector<std::pair<std::string, double>> prizes = {{"1st", 50.0}, {"2nd", 20.0}, {"3rd", 10.0}};
  int lang_version = 1;
  int lang_list_version = 1;
  std::string pwa_url = "https://example.invalid/app";

  std::string base_url() const;
  std::string ws_url() const;
};

// Timings and bots for tests and demos: a whole game in a few seconds, and no REST rate
// limit but the monitoring one.
void apply_fast_profile(Settings& s);
// The game's own pace, for a person: the defaults above (timings and bots).
void apply_person_profile(Settings& s);
// "fast" or "person"; false for any other name.
bool apply_profile(Settings& s, const std::string& name);
// Reads a JSON settings file over s; returns an error text, empty on success.
std::string load_settings_file(Settings& s, const std::string& path);
// The data folder when none was given: $XDG_DATA_HOME/varnelo-server or ~/.local/share/...
std::string default_data_dir();

}  // namespace varnelo::server
