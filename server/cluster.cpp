/*
 * Carries the game rules over the bus: a gateway turns a call into a JSON request with an "op",
 * and the coordinator that holds the lease runs it on its Game and replies. Texts the game sends a
 * member while handling that member's own socket message can ride back in the reply; others are
 * published. The lease thread, the tick thread and the bus's calls to handle() share mu_, which
 * guards stopping_ and poked_ and is released around store and game calls. The game starts before
 * the subscription opens, and stop() joins both threads before giving the lease up.
 */
#include "server/cluster.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>

#include "server/game.hpp"
#include "server/pg_store.hpp"
#include "server/wire.hpp"

namespace varnelo::server::cluster {

namespace {

// What a coordinator answers one socket message with, for the member who sent it: the texts go
// back in the reply instead of a publish, on the thread that handles the request.
struct Capture {
  std::uint64_t member = 0;
  std::vector<std::string> out;
};
// Points at an object on handle()'s stack for the span of one socket request. It is per thread, so
// the tick thread or a request handled elsewhere cannot put texts into the wrong reply.
thread_local Capture* t_capture = nullptr;

std::string absent_owner_message() {
  ojson data;
  data["message"] = "The game's server is not answering; try again in a moment.";
  return socket_message("ERROR", data, 503);
}

}  // namespace

// Members {7, 42} with text "hi" give "7,42\nhi"; an empty list gives "\nhi", which reads as
// everyone.
std::string pack_out(const std::vector<std::uint64_t>& members, const std::string& text) {
  std::string out;
  out.reserve(members.size() * 8 + text.size() + 1);
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(members[i]);
  }
  out += '\n';
  out += text;
  return out;
}

// Splits at the first newline, so the text may hold more. On false, members may keep the ids read
// so far and text is untouched.
bool unpack_out(const std::string& payload, std::vector<std::uint64_t>& members, std::string& text) {
  const auto nl = payload.find('\n');
  if (nl == std::string::npos) return false;
  members.clear();
  std::uint64_t v = 0;
  bool digits = false;
  for (std::size_t i = 0; i < nl; ++i) {
    const char c = payload[i];
    if (c >= '0' && c <= '9') {
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
      digits = true;
    } else if (c == ',' && digits) {
      members.push_back(v);
      v = 0;
      digits = false;
    } else {
      return false;
    }
  }
  // The last id has no comma after it. Without pending digits the part before the newline must be
  // empty: "\nhi" is accepted, "7,\nhi" is refused.
  if (digits) members.push_back(v);
  else if (nl > 0) return false;
  text = payload.substr(nl + 1);
  return true;
}

std::string encode_result(const RestResult& r) {
  ojson j;
  j["status"] = r.status;
  j["message"] = r.message;
  j["data"] = r.data;
  j["display"] = r.display;
  return dump(j);
}

// An integer status is the one required field; a missing message, data or display gets a default.
// Parsing does not throw, so broken JSON just fails the object test and ends in the 503.
RestResult decode_result(const std::optional<std::string>& reply) {
  if (reply) {
    const ojson j = ojson::parse(*reply, nullptr, false);
    if (j.is_object() && j.contains("status") && j["status"].is_number_integer()) {
      RestResult r;
      r.status = j["status"].get<int>();
      r.message = j.value("message", std::string());
      r.data = j.contains("data") ? j["data"] : ojson();
      r.display = j.value("display", false);
      return r;
    }
  }
  return {503, "The game's server is not answering; try again in a moment.", nullptr, true};
}

std::string node_name(const Settings& settings) {
  if (!settings.cluster.node.empty()) return settings.cluster.node;
  // Zero-filled and passed one byte short, so the name stays terminated even if it is cut.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return std::string(host) + "-" + std::to_string(::getpid());
}

// ---- gateway side

RemoteRules::RemoteRules(const Settings& settings, Bus& bus, Deliver deliver)
    : settings_(settings), bus_(bus), deliver_(std::move(deliver)) {}

RestResult RemoteRules::call(const json& request) {
  return decode_result(bus_.request_wait(kRulesSubject, request.dump(), settings_.cluster.request_timeout_ms));
}

void RemoteRules::on_socket_text(std::uint64_t member, const std::string& text) {
  // When it was sent, so that the owner can tell a reply that comes too late.
  const auto sent = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
  json req{{"op", "socket"}, {"member", member}, {"text", text}, {"sent", sent}};
  bus_.request(kRulesSubject, req.dump(), settings_.cluster.request_timeout_ms,
               [this, member](std::optional<std::string> reply) {
                 const json j = reply ? json::parse(*reply, nullptr, false) : json();
                 // An empty "out" is a valid answer that delivers nothing: the game had nothing to
                 // say, or the owner published the texts instead.
                 if (!j.is_object() || !j.contains("out") || !j["out"].is_array()) return deliver_(member, absent_owner_message());
                 for (const auto& t : j["out"])
                   if (t.is_string()) deliver_(member, t.get<std::string>());
               });
}

// A 503 handed to done means only that no readable answer came; the owner may still have made the
// join.
void RemoteRules::join_async(std::uint64_t member, const json& body, JoinDone done) {
  json req{{"op", "join"}, {"member", member}, {"body", body}};
  bus_.request(kRulesSubject, req.dump(), settings_.cluster.request_timeout_ms,
               [done = std::move(done)](std::optional<std::string> reply) { done(decode_result(reply)); });
}

RestResult RemoteRules::rejoin(std::uint64_t member, const json& body) {
  return call({{"op", "rejoin"}, {"member", member}, {"body", body}});
}

RestResult RemoteRules::exit(std::uint64_t member, const json& body) {
  return call({{"op", "exit"}, {"member", member}, {"body", body}});
}

RestResult RemoteRules::player_state(std::uint64_t member, const std::string& lobby_id) {
  return call({{"op", "state"}, {"member", member}, {"lobby", lobby_id}});
}

// JSON object keys are strings, so ids cross the bus as text and become ints again here. Clearing
// data then gives the same result shape as Game::gameplay_images().
RestResult RemoteRules::gameplay_images(std::uint64_t member, const std::string& lobby_id,
                                        std::map<int, std::string>& keys) {
  RestResult r = call({{"op", "images"}, {"member", member}, {"lobby", lobby_id}});
  if (r.ok() && r.data.is_object())
    for (const auto& [id, key] : r.data.items())
      if (key.is_string()) keys[std::atoi(id.c_str())] = key.get<std::string>();
  r.data = nullptr;
  return r;
}

std::string RemoteRules::picture_of_question(int id) {
  const RestResult r = call({{"op", "picture"}, {"id", id}});
  return r.ok() && r.data.is_string() ? r.data.get<std::string>() : std::string();
}

// Answered from this process's own settings without a request, so gateway and owner must be
// configured alike.
std::string RemoteRules::media_base() const { return settings_.base_url() + settings_.media_prefix; }

// ---- coordinator side

Coordinator::Coordinator(const Settings& settings, PgStore& store, const Content& content, const Clock& clock, Bus& bus)
    : settings_(settings), store_(store), content_(content), clock_(clock), bus_(bus), node_(node_name(settings)) {
  store_.set_owner(node_);
}

Coordinator::~Coordinator() { stop(); }

void Coordinator::start() {
  std::cout << "coordinator " << node_ << " waiting for the game schedule's lease" << std::endl;
  lease_thread_ = std::thread([this] { run(); });
}

void Coordinator::stop() {
  {
    std::lock_guard lock(mu_);
    if (stopping_) return;
    stopping_ = true;
    wake_.notify_all();
  }
  // The lease thread is joined first because it sets game_, owner_ and tick_thread_; once it has
  // ended, the lines below see their final values.
  if (lease_thread_.joinable()) lease_thread_.join();
  if (tick_thread_.joinable()) tick_thread_.join();
  if (game_) game_->stop_writer();
  if (owner_) {
    try {
      store_.release_lease(kScheduleLease, node_);
    } catch (const std::exception& e) {
      std::cerr << "coordinator " << node_ << ": cannot give the lease up: " << e.what() << std::endl;
    }
  }
}

void Coordinator::run() {
  const std::int64_t ttl = settings_.cluster.lease_ms;
  // A lease of 1500 ms is renewed after 500 ms, while a waiting coordinator polls after 250 ms.
  const auto renew = std::chrono::milliseconds(std::max<std::int64_t>(100, ttl / 3));
  const auto poll = std::chrono::milliseconds(std::clamp<std::int64_t>(ttl / 6, 50, 500));
  auto last_held = std::chrono::steady_clock::now();
  std::unique_lock lock(mu_);
  while (!stopping_) {
    lock.unlock();
    bool held = false;
    std::string error;
    try {
      held = store_.hold_lease(kScheduleLease, node_, ttl);
    } catch (const std::exception& e) {
      error = e.what();
    }
    const auto now = std::chrono::steady_clock::now();
    if (owner_) {
      if (held) {
        // No error text means the store refused the lease, which stops the process at once. A
        // store error is tolerated while the last success is recent: with 1500 ms, until 1500 -
        // 500 = 1000 ms have passed.
        last_held = now;
      } else if (error.empty() || now - last_held >= std::chrono::milliseconds(ttl) - renew) {
        // Another owner has it, or it may have by now: two owners would judge the same game twice.
        std::cerr << "coordinator " << node_ << " lost the game schedule's lease"
                  << (error.empty() ? std::string() : " (" + error + ")") << "; stopping" << std::endl;
        std::_Exit(3);
      }
    } else if (held) {
      last_held = now;
      try {
        become_owner();
      } catch (const std::exception& e) {
        std::cerr << "coordinator " << node_ << " cannot start the game: " << e.what() << "; stopping" << std::endl;
        std::_Exit(3);
      }
    }
    lock.lock();
    // Both threads wait on wake_, but this predicate checks stopping_ alone, so a poke for the
    // tick thread does not bring the renewal forward.
    wake_.wait_for(lock, owner_ ? renew : poll, [this] { return stopping_; });
  }
}

// Runs on the lease thread. Leftover games are ended before game_ exists, so none of this
// process's own can be among them, and subscribing after start() means handle() does not meet a
// null game_.
void Coordinator::become_owner() {
  end_unfinished_games();
  game_ = std::make_unique<Game>(settings_, store_, content_, clock_,
                                 [this](std::uint64_t m, const std::string& t) { sink(m, t); }, std::random_device{}());
  // One publish serves the whole group. It bypasses sink(), so these texts are not captured, even
  // for the member whose request caused them.
  game_->set_fanout([this](const std::vector<std::uint64_t>& members, const std::shared_ptr<const std::string>& text) {
    bus_.publish(kOutSubject, pack_out(members, *text));
  });
  game_->start();
  owner_ = true;
  bus_.subscribe(kRulesSubject, "rules", [this](std::string payload, Bus::Reply reply) { handle(payload, reply); });
  tick_thread_ = std::thread([this] {
    std::unique_lock lock(mu_);
    while (!stopping_) {
      lock.unlock();
      std::int64_t wait = 50;
      try {
        game_->tick();
        // A step due in 20 ms waits 20, an overdue one waits 1, and one 400 ms away waits 50.
        // After an exception the initial 50 stands.
        wait = std::clamp<std::int64_t>(game_->next_due_ms() - clock_.now_ms(), 1, 50);
      } catch (const std::exception& e) {
        std::cerr << "coordinator " << node_ << ": game clock failed: " << e.what() << std::endl;
      }
      lock.lock();
      // poked_ stays set until this wait sees it, so a request handled while the tick ran unlocked
      // still cuts the sleep short.
      wake_.wait_for(lock, std::chrono::milliseconds(wait), [this] { return stopping_ || poked_; });
      poked_ = false;
    }
  });
  std::cout << "coordinator " << node_ << " owns the game schedule" << std::endl;
}

// Resuming would need every player's lives, score and tools written each round; ending needs
// nothing beyond what is stored already, and the result is either recorded once (the owner
// finished it) or not at all (this drops it), never both.
void Coordinator::end_unfinished_games() {
  for (const auto& lobby : store_.unfinished_games()) {
    if (!store_.drop_unfinished_game(lobby.lobby_id)) continue;
    std::vector<std::uint64_t> told;
    for (const auto& m : lobby.members)
      if (!m.bot) told.push_back(m.member_id);
    ojson data;
    data["lobbyId"] = lobby.lobby_id;
    data["message"] = "This game was stopped: its server went down. Nothing was recorded; join the next game.";
    bus_.publish(kOutSubject, pack_out(told, socket_message("END_LOBBY", data)));
    std::cout << "coordinator " << node_ << " ended game " << lobby.lobby_id << " left by its owner ("
              << told.size() << " players told)" << std::endl;
  }
}

// Captures only on the handling thread and for the requesting member; a text for someone else
// during the same request is published. Excluding kEveryone keeps a broadcast out of a single
// reply.
void Coordinator::sink(std::uint64_t member, const std::string& text) {
  if (t_capture && t_capture->member == member && member != Game::kEveryone) {
    t_capture->out.push_back(text);
    return;
  }
  bus_.publish(kOutSubject, pack_out(member == Game::kEveryone ? std::vector<std::uint64_t>{}
                                                                : std::vector<std::uint64_t>{member},
                                     text));
}

// A request without a readable op gets no reply, which the gateway reports as an absent owner. An
// unknown op does get one, a 400.
void Coordinator::handle(const std::string& payload, const Bus::Reply& reply) {
  if (!reply) return;
  const json req = json::parse(payload, nullptr, false);
  if (!req.is_object() || !req.contains("op") || !req["op"].is_string()) return;
  const std::string op = req["op"];
  const std::uint64_t member = req.value("member", std::uint64_t{0});
  const json body = req.contains("body") ? req["body"] : json();
  const std::string lobby = req.contains("lobby") && req["lobby"].is_string() ? req["lobby"].get<std::string>() : "";
  try {
    if (op == "socket") {
      Capture capture{member, {}};
      const auto began = std::chrono::steady_clock::now();
      t_capture = &capture;
      try {
        game_->on_socket_text(member, req.value("text", std::string()));
      } catch (...) {
        // The pointer must be cleared before capture leaves the stack, or a later text on this
        // thread could be written to a dead object.
        t_capture = nullptr;
        throw;
      }
      t_capture = nullptr;
      // A reply this late may find its gateway gone on (it told the player to try again):
      // what it carries goes out as a publish instead, so that the player still gets its
      // verdict or its game's end. Waiting behind other requests counts too: the gateway's
      // time ran from its send.
      const std::int64_t handled =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
      const std::int64_t sent = req.contains("sent") && req["sent"].is_number_integer() ? req["sent"].get<std::int64_t>() : 0;
      const std::int64_t waited =
          sent > 0 ? std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count() - sent
                   : 0;
      // Late means half the timeout: with 2000 ms, a request that waited 1000 qualifies. waited
      // compares wall clocks that may belong to two machines, so their skew counts in it; handled
      // uses the steady clock.
      if (std::max(handled, waited) * 2 >= settings_.cluster.request_timeout_ms) {
        for (const auto& text : capture.out) bus_.publish(kOutSubject, pack_out({member}, text));
        capture.out.clear();
      }
      reply(json{{"out", capture.out}}.dump());
    } else if (op == "join") {
      // The answer may come after handle() has returned, once the row is written, so the callback
      // keeps its own copy of reply.
      game_->join_async(member, body, [reply](RestResult r) { reply(encode_result(r)); });
    } else if (op == "rejoin") {
      reply(encode_result(game_->rejoin(member, body)));
    } else if (op == "exit") {
      reply(encode_result(game_->exit(member, body)));
    } else if (op == "state") {
      reply(encode_result(game_->player_state(member, lobby)));
    } else if (op == "images") {
      std::map<int, std::string> keys;
      RestResult r = game_->gameplay_images(member, lobby, keys);
      ojson out = ojson::object();
      for (const auto& [id, key] : keys) out[std::to_string(id)] = key;
      r.data = out;
      reply(encode_result(r));
    } else if (op == "picture") {
      reply(encode_result({200, "", game_->picture_of_question(req.value("id", 0)), false}));
    } else {
      reply(encode_result({400, "Unknown request.", nullptr, true}));
    }
  } catch (const std::exception& e) {
    // For a socket request this answer has no "out", so the gateway sends the player its
    // absent-owner text.
    reply(encode_result({500, std::string("Internal error: ") + e.what(), nullptr, true}));
  }
  // A request may bring something due sooner (a join's push): the clock looks again.
  std::lock_guard lock(mu_);
  poked_ = true;
  wake_.notify_all();
}

}  // namespace varnelo::server::cluster
