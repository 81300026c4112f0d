/*
 * Fills a Settings value from a JSON file and derives the addresses that clients are given.
 * load_settings_file applies the named profile first and then the single keys over it, so a key in
 * the file beats the profile and the profile beats the defaults. The take helper copies one key
 * and throws when the value does not fit; the loader catches that and returns it as text, so a bad
 * file is reported without an exception. The range checks come last and see the merged result.
 * After an error the keys taken so far stay in the Settings, so it should not be used further.
 */
#include "server/settings.hpp"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "server/json_guard.hpp"
#include "server/numbers.hpp"

namespace varnelo::server {

// A public base wins unchanged, for a server reached under another name than the one it listens
// on. Without one, https needs both the certificate and the key; with only one of them set the
// address stays http.
std::string Settings::base_url() const {
  if (!public_base.empty()) return public_base;
  const bool tls = !tls_cert.empty() && !tls_key.empty();
  return std::string(tls ? "https://" : "http://") + host + ":" + std::to_string(port);
}

std::string Settings::ws_url() const {
  std::string base = base_url();
  if (base.rfind("https://", 0) == 0) base = "wss://" + base.substr(8);
  else if (base.rfind("http://", 0) == 0) base = "ws://" + base.substr(7);
  return base + socket_path;
}

// Bot accuracy is the one bot value left as it was. The numbers depend on each other: bots answer
// after at most 400 ms, well inside the 1500 ms answer time, and join within 300 ms of a 1500 ms
// lobby countdown.
void apply_fast_profile(Settings& s) {
  auto& t = s.timings;
  t.lobby_countdown_ms = 1'500;
  t.lobby_gap_ms = 1'000;
  // Longer than the client's fade into the game scene (1 s), so the first card is on time.
  t.first_question_delay_ms = 1'500;
  t.answer_ms = 1'500;
  t.grace_ms = 250;
  t.intermission_ms = 200;
  t.question_lead_ms = 100;
  t.questions_per_game = 5;
  t.min_players = 2;
  t.lives = 2;
  t.recent_joined_ms = 200;
  s.bots.count = 3;
  s.bots.min_delay_ms = 50;
  s.bots.max_delay_ms = 400;
  s.bots.join_spread_ms = 300;
  // A client on these timings calls in seconds what it would over minutes, and tests walk
  // whole leaderboards at once: only monitoring uploads keep their limit.
  s.rest_per_second = 0;
}

// Fresh structs bring back the header's defaults, so earlier changes to timings or bots are lost;
// call it before setting single values.
void apply_person_profile(Settings& s) {
  s.timings = Timings{};
  s.bots = BotSettings{};
}

// An unknown name leaves s untouched.
bool apply_profile(Settings& s, const std::string& name) {
  if (name == "fast") apply_fast_profile(s);
  else if (name == "person") apply_person_profile(s);
  else return false;
  return true;
}

namespace {
// A missing or null key keeps the value already in out, which is how defaults and profile values
// survive a partial file. Errors are thrown with the key's name for load_settings_file to catch.
template <class T>
void take(const nlohmann::json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  // bool counts as an integral type in C++, so it is sent to the plain branch, where the JSON
  // library accepts only true or false.
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    // A count that does not fit is an error, not a wrapped or truncated value.
    constexpr auto lo = std::is_signed_v<T> ? static_cast<std::int64_t>(std::numeric_limits<T>::min()) : 0;
    // The upper bound is capped at the int64 maximum, because a std::size_t limit could otherwise
    // not be held in the signed range given to int_field. For an int the bound is 2147483647, so a
    // port of 3000000000 is refused.
    constexpr auto hi = static_cast<std::int64_t>(std::min<std::uint64_t>(std::numeric_limits<T>::max(), kInt64Max));
    if (!it->is_number()) throw std::runtime_error(std::string(key) + " must be a number");
    const IntField f = int_field(j, key, lo, hi);
    if (!f.ok()) throw std::runtime_error(std::string(key) + " is out of range");
    out = static_cast<T>(f.value);
  } else {
    // get throws on a wrong type, such as a number given for a string, and the loader turns that
    // into its error text.
    out = it->get<T>();
  }
}
}  // namespace

std::string load_settings_file(Settings& s, const std::string& path) {
  std::ifstream in(path);
  if (!in) return "cannot open settings file " + path;
  std::ostringstream text;
  text << in.rdbuf();
  const std::string body = text.str();
  // Depth is measured on the raw text, before the parser builds anything from it.
  if (json_depth(body) > kMaxJsonDepth) return "settings file " + path + " is nested too deeply";
  // With exceptions switched off the parser marks bad input as discarded, which the next line
  // tests.
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded()) return "settings file " + path + " is not valid JSON";
  if (!j.is_object()) return "settings file " + path + " is not a JSON object";
  try {
    // The profile must come before every other key, since it overwrites whole groups of values.
    // With "profile": "fast" and "lives": 3 in timings, the game has 3 lives and otherwise the
    // fast pace.
    if (auto it = j.find("profile"); it != j.end() && !it->is_null()) {
      // A profile that is not a string becomes an empty name, which apply_profile refuses, so it
      // gets the same clear message as a misspelt one.
      const std::string name = it->is_string() ? it->get<std::string>() : std::string();
      if (!apply_profile(s, name)) throw std::runtime_error("profile must be \"fast\" or \"person\"");
    }
    take(j, "host", s.host);
    // A cluster value that is not an object is passed over like a missing one; the timings, bots
    // and prizes sections treat a wrong type the same way.
    if (auto it = j.find("cluster"); it != j.end() && it->is_object()) {
      const auto& c = *it;
      take(c, "role", s.cluster.role);
      take(c, "natsUrl", s.cluster.nats_url);
      take(c, "postgres", s.cluster.postgres);
      take(c, "node", s.cluster.node);
      take(c, "leaseMs", s.cluster.lease_ms);
      take(c, "storeConnections", s.cluster.store_connections);
      take(c, "requestTimeoutMs", s.cluster.request_timeout_ms);
      // An empty role is valid and means a single process.
      if (!s.cluster.role.empty() && s.cluster.role != "gateway" && s.cluster.role != "coordinator")
        throw std::runtime_error("cluster.role must be \"gateway\" or \"coordinator\"");
      if (s.cluster.lease_ms < 500) throw std::runtime_error("cluster.leaseMs must be at least 500");
    }
    take(j, "port", s.port);
    take(j, "data", s.data_dir);
    take(j, "publicBase", s.public_base);
    take(j, "gameReaderPrefix", s.game_reader_prefix);
    take(j, "gameWriterPrefix", s.game_writer_prefix);
    take(j, "affiliateReaderPrefix", s.affiliate_reader_prefix);
    take(j, "affiliateWriterPrefix", s.affiliate_writer_prefix);
    take(j, "mediaPrefix", s.media_prefix);
    take(j, "socketPath", s.socket_path);
    take(j, "tlsCert", s.tls_cert);
    take(j, "tlsKey", s.tls_key);
    take(j, "bodyLimit", s.body_limit);
    take(j, "wsMessageLimit", s.ws_message_limit);
    take(j, "wsMessagesPerSecond", s.ws_messages_per_second);
    take(j, "wsSocketsPerMember", s.ws_sockets_per_member);
    take(j, "wsPingMs", s.ws_ping_ms);
    take(j, "wsFramesPerSecond", s.ws_frames_per_second);
    take(j, "maxConnections", s.max_connections);
    take(j, "signedInReservePercent", s.signed_in_reserve_percent);
    take(j, "headerTimeoutMs", s.header_timeout_ms);
    take(j, "requestTimeoutMs", s.request_timeout_ms);
    take(j, "acceptBackoffMs", s.accept_backoff_ms);
    take(j, "restPerSecond", s.rest_per_second);
    take(j, "restBurst", s.rest_burst);
    take(j, "monitoringPerMinute", s.monitoring_per_minute);
    take(j, "monitoringBurst", s.monitoring_burst);
    take(j, "monitoringMaxBytes", s.monitoring_max_bytes);
    take(j, "monitoringMaxAgeMs", s.monitoring_max_age_ms);
    take(j, "threads", s.threads);
    take(j, "toolSlots", s.tool_slots);
    take(j, "toolCooldownMs", s.tool_cooldown_ms);
    take(j, "refreshCost", s.refresh_cost);
    take(j, "startCredits", s.start_credits);
    take(j, "imageBatch", s.image_batch);
    take(j, "langVersion", s.lang_version);
    take(j, "langListVersion", s.lang_list_version);
    take(j, "pwaUrl", s.pwa_url);
    if (auto it = j.find("timings"); it != j.end() && it->is_object()) {
      auto& t = s.timings;
      take(*it, "lobbyCountdownMs", t.lobby_countdown_ms);
      take(*it, "lobbyGapMs", t.lobby_gap_ms);
      take(*it, "firstQuestionDelayMs", t.first_question_delay_ms);
      take(*it, "answerMs", t.answer_ms);
      take(*it, "graceMs", t.grace_ms);
      take(*it, "intermissionMs", t.intermission_ms);
      take(*it, "questionLeadMs", t.question_lead_ms);
      take(*it, "questionsPerGame", t.questions_per_game);
      take(*it, "minPlayers", t.min_players);
      take(*it, "lives", t.lives);
      take(*it, "recentJoinedMs", t.recent_joined_ms);
    }
    if (auto it = j.find("bots"); it != j.end() && it->is_object()) {
      take(*it, "count", s.bots.count);
      take(*it, "accuracy", s.bots.accuracy);
      take(*it, "minDelayMs", s.bots.min_delay_ms);
      take(*it, "maxDelayMs", s.bots.max_delay_ms);
      take(*it, "joinSpreadMs", s.bots.join_spread_ms);
    }
    if (auto it = j.find("prizes"); it != j.end() && it->is_array()) {
      // The list is replaced, not merged: an empty array leaves no prizes, and an entry without
      // label or amount throws from at.
      s.prizes.clear();
      for (const auto& p : *it) s.prizes.emplace_back(p.at("label").get<std::string>(), p.at("amount").get<double>());
    }
  } catch (const std::exception& e) {
    return "settings file " + path + ": " + e.what();
  }
  // These checks stand outside the try block and look at s itself, so they also cover values that
  // came from a profile or from the caller.
  if (s.timings.questions_per_game < 1 || s.timings.lives < 1 || s.timings.answer_ms < 1)
    return "settings file " + path + ": questionsPerGame, lives and answerMs must be positive";
  // Zero passes for maxConnections, where it means a limit worked out from the open files, but not
  // for the time-outs.
  if (s.max_connections < 0 || s.signed_in_reserve_percent < 0 || s.signed_in_reserve_percent > 90 ||
      s.header_timeout_ms < 1 || s.request_timeout_ms < 1 || s.accept_backoff_ms < 1 || s.ws_frames_per_second < 1)
    return "settings file " + path +
           ": maxConnections must not be negative, signedInReservePercent must be 0 to 90, and the time-outs, "
           "acceptBackoffMs and wsFramesPerSecond must be positive";
  // Zero is allowed here because it turns a limit off.
  if (s.rest_per_second < 0 || s.monitoring_per_minute < 0 || s.rest_burst < 0 || s.monitoring_burst < 0 ||
      s.monitoring_max_bytes < 0 || s.monitoring_max_age_ms < 0)
    return "settings file " + path + ": rate limits and monitoring limits must not be negative";
  return {};
}

// A variable that is set but empty counts as unset; otherwise the folder would land at the root of
// the file system. With neither variable the data goes below the working directory.
std::string default_data_dir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/varnelo-server";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/varnelo-server";
  return "./varnelo-server-data";
}

}  // namespace varnelo::server
