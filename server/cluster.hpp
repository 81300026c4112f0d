#pragma once
// The server's two cluster roles over the bus. A gateway serves REST and sockets and asks the
// coordinator that owns the games (RemoteRules); a coordinator runs the rules while it holds
// the schedule's lease in the store (Coordinator). What goes over the bus:
//   varnelo.rules  request, queue "rules": {"op", "member", ...} from a gateway to the owner;
//                  the reply is the REST result, or for a socket message the texts it
//                  answered that member with (the verdict of an answer or a tool).
//   varnelo.out    publish: one text and the members it is for (none: every socket); each
//                  gateway hands it to the sockets it holds.
//   varnelo.close  publish: a member whose tokens were revoked; every gateway closes its sockets.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/bus.hpp"
#include "server/clock.hpp"
#include "server/content.hpp"
#include "server/rules.hpp"
#include "server/settings.hpp"

namespace varnelo::server {

class Game;
class PgStore;

namespace cluster {

inline constexpr const char* kRulesSubject = "varnelo.rules";
inline constexpr const char* kOutSubject = "varnelo.out";
inline constexpr const char* kCloseSubject = "varnelo.close";
inline constexpr const char* kScheduleLease = "schedule";

// A text and its members in one payload: "id,id,...\n" then the text; no ids for everyone.
std::string pack_out(const std::vector<std::uint64_t>& members, const std::string& text);
// False when the payload is not one.
bool unpack_out(const std::string& payload, std::vector<std::uint64_t>& members, std::string& text);

std::string encode_result(const RestResult& r);
// A missing or unreadable answer is the owner's absence: 503, try again.
RestResult decode_result(const std::optional<std::string>& reply);

// The rules as a gateway reaches them: every call is a request to the owner.
class RemoteRules final : public Rules {
public:
  // deliver hands a text to the member's sockets on this gateway.
  using Deliver = std::function<void(std::uint64_t member, const std::string& text)>;
  RemoteRules(const Settings& settings, Bus& bus, Deliver deliver);

  void on_socket_text(std::uint64_t member, const std::string& text) override;
  void join_async(std::uint64_t member, const json& body, JoinDone done) override;
  RestResult rejoin(std::uint64_t member, const json& body) override;
  RestResult exit(std::uint64_t member, const json& body) override;
  RestResult player_state(std::uint64_t member, const std::string& lobby_id) override;
  RestResult gameplay_images(std::uint64_t member, const std::string& lobby_id,
                             std::map<int, std::string>& keys) override;
  std::string picture_of_question(int id) override;
  std::string media_base() const override;

private:
  RestResult call(const json& request);
  const Settings& settings_;
  Bus& bus_;
  Deliver deliver_;
};

// Waits for the schedule's lease, then runs the game: the lobbies still open come back from
// the store with their members, and games a dead owner left unfinished are ended, every
// player told, nothing recorded. It keeps renewing; one that cannot renew in time stops the
// process rather than run beside the next owner.
class Coordinator {
public:
  Coordinator(const Settings& settings, PgStore& store, const Content& content, const Clock& clock, Bus& bus);
  ~Coordinator();
  void start();
  // Gives the lease up, so that another coordinator takes over at once.
  void stop();
  bool owner() const { return owner_; }
  Game* game() { return game_.get(); }

private:
  void run();
  void become_owner();
  void end_unfinished_games();
  void handle(const std::string& payload, const Bus::Reply& reply);
  void sink(std::uint64_t member, const std::string& text);

  const Settings& settings_;
  PgStore& store_;
  const Content& content_;
  const Clock& clock_;
  Bus& bus_;
  std::string node_;
  std::unique_ptr<Game> game_;
  std::atomic<bool> owner_{false};
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool poked_ = false;
  std::thread lease_thread_, tick_thread_;
};

// This process's name in leases: the setting, else host name and process id.
std::string node_name(const Settings& settings);

}  // namespace cluster
}  // namespace varnelo::server
