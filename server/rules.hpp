#pragma once
// What the REST side and the sockets ask of the rules. In one process the game itself answers
// (direct calls); a cluster's gateway asks the coordinator that owns the game over the bus.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "server/wire.hpp"

namespace varnelo::server {

struct RestResult {
  int status = 200;
  std::string message;
  ojson data;
  bool display = false;
  bool ok() const { return status == 200; }
};

class Rules {
public:
  using JoinDone = std::function<void(RestResult)>;
  virtual ~Rules() = default;

  // One socket message from an authenticated member (token already checked by the caller).
  virtual void on_socket_text(std::uint64_t member, const std::string& text) = 0;
  // A join is answered once it is on disk: done may run on another thread, later.
  virtual void join_async(std::uint64_t member, const json& body, JoinDone done) = 0;
  virtual RestResult rejoin(std::uint64_t member, const json& body) = 0;
  virtual RestResult exit(std::uint64_t member, const json& body) = 0;
  virtual RestResult player_state(std::uint64_t member, const std::string& lobby_id) = 0;
  // Picture keys of the member's next questions, by question id.
  virtual RestResult gameplay_images(std::uint64_t member, const std::string& lobby_id,
                                     std::map<int, std::string>& keys) = 0;
  // Picture key of a question of a listed lobby; empty when unknown.
  virtual std::string picture_of_question(int id) = 0;
  virtual std::string media_base() const = 0;
};

}  // namespace varnelo::server
