#pragma once
// The REST endpoints and the media files, independent of the transport: a request in, a
// response out. Every REST answer is the envelope; errors carry the right status.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/clock.hpp"
#include "server/content.hpp"
#include "server/rules.hpp"
#include "server/http.hpp"
#include "server/pictures.hpp"
#include "server/rate_limit.hpp"
#include "server/settings.hpp"
#include "server/store.hpp"

namespace varnelo::server {

class Api {
public:
  Api(const Settings& settings, Store& store, const Content& content, PictureCache& pictures, Rules& game,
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
  // What a route's handler is given: the request, its query, the signed-in member, the body
  // when the route or its service reads one (null otherwise) and what the path's {} matched.
  struct Call {
    const HttpRequest& req;
    const std::map<std::string, std::string>& q;
    std::uint64_t member;
    const json& body;
    const std::string& arg;
  };
  struct Route {
    std::string path;  // after the service's prefix; one {} stands for a path segment
    std::string method;
    bool reads_body;   // read (and refused when bad) before the method is checked
    std::function<HttpResponse(const Call&)> handle;
    RateLimit* limit = nullptr;  // a stricter limit of its own, on top of the REST one
  };
  struct Service {
    const std::string* prefix;
    std::string method;  // when set, the only method of every route, checked before the path
    bool object_body;    // the body (none is {}) must be a JSON object, checked before the path
    std::vector<Route> routes;
  };
  void add_routes();
  HttpResponse dispatch(const Service& service, const HttpRequest& req, const std::string& path,
                        const std::map<std::string, std::string>& q, std::uint64_t member);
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
  Rules& game_;
  const Clock& clock_;
  std::vector<Service> services_;
  RateLimit rest_limit_, monitoring_limit_;
};

}  // namespace varnelo::server
