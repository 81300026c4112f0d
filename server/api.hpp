#pragma once
// The REST endpoints and the media files, independent of the transport: a request in, a
// response out. Every REST answer is the envelope; errors carry the right status.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "server/clock.hpp"
#include "server/content.hpp"
#include "server/game.hpp"
#include "server/pictures.hpp"
#include "server/settings.hpp"
#include "server/store.hpp"

namespace varnelo::server {

struct HttpRequest {
  std::string method;  // upper case
  std::string target;  // path and query
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct HttpResponse {
  using Reply = std::function<void(HttpResponse)>;
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  // Set when the answer comes later from another thread: the transport calls it with where
  // the answer goes, and writes nothing until then.
  std::function<void(Reply)> later = nullptr;
};

HttpResponse error_response(int status, const std::string& message);

class Api {
public:
  Api(const Settings& settings, Store& store, const Content& content, PictureCache& pictures, Game& game,
      const Clock& clock);
  // The response; a join waits here until it is on disk.
  HttpResponse handle(const HttpRequest& req);
  // The same, except that a join's answer comes later through the response's `later`: the
  // transport's way in, so that no network thread waits for the disk.
  HttpResponse begin(const HttpRequest& req);
  // The member a token belongs to, if any.
  std::optional<std::uint64_t> authenticate(const std::string& token);
  // Called after a member's tokens were revoked (log-out, account deletion), so that what
  // they opened with those tokens, such as sockets, ends too.
  std::function<void(std::uint64_t member)> on_revoked;

private:
  HttpResponse endpoint(const HttpRequest& req, std::string& path, const std::map<std::string, std::string>& q);
  HttpResponse media(const std::string& path);
  HttpResponse game_reader(const HttpRequest& req, const std::string& path, const std::map<std::string, std::string>& q, std::uint64_t member);
  HttpResponse game_writer(const HttpRequest& req, const std::string& path, const std::map<std::string, std::string>& q, std::uint64_t member);
  HttpResponse affiliate_reader(const HttpRequest& req, const std::string& path, const std::map<std::string, std::string>& q, std::uint64_t member);
  HttpResponse affiliate_writer(const HttpRequest& req, const std::string& path, const std::map<std::string, std::string>& q, std::uint64_t member);
  HttpResponse join(std::uint64_t member, json body);
  HttpResponse tools(std::uint64_t member, bool refresh, const std::string& body);
  // Frees every slot for credits; the refusal's text when it cannot.
  std::optional<std::string> refresh_all(std::uint64_t member, ToolSlots& slots);
  HttpResponse leaderboard(std::uint64_t member, const std::map<std::string, std::string>& q);
  HttpResponse categories();

  const Settings& settings_;
  Store& store_;
  const Content& content_;
  PictureCache& pictures_;
  Game& game_;
  const Clock& clock_;
};

// Splits "a/b?x=1&y=2" into the path and its decoded query members.
std::string split_target(const std::string& target, std::map<std::string, std::string>& query);

}  // namespace varnelo::server
