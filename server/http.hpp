#pragma once
// A REST request and its answer as the rules see them, apart from any transport.
#include <functional>
#include <map>
#include <string>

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
  int retry_after_s = 0;  // sent as Retry-After when set (a refusal for too many calls)
  // Set when the answer comes later from another thread: the transport calls it with where
  // the answer goes, and writes nothing until then.
  std::function<void(Reply)> later = nullptr;
};

HttpResponse error_response(int status, const std::string& message);

// Splits "a/b?x=1&y=2" into the path and its decoded query members.
std::string split_target(const std::string& target, std::map<std::string, std::string>& query);

}  // namespace varnelo::server
