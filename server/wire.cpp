/*
 * Builds both envelopes as compact one-line JSON through dump(); the ordered object keeps keys in
 * the order they are assigned, so reordering the assignments changes the text that goes out.
 */
#include "server/wire.hpp"

namespace varnelo::server {

std::string dump(const ojson& j) { return j.dump(-1, ' ', false, ojson::error_handler_t::replace); }

std::string socket_message(const std::string& event_name, const ojson& data, int code) {
  ojson env;
  env["data"] = data;
  env["metaData"] = nullptr;
  env["eventName"] = event_name;
  env["code"] = code;
  return dump(env);
}

std::string rest_envelope(bool success, const std::string& message, const ojson& data, bool display) {
  ojson env;
  env["success"] = success;
  env["message"] = message;
  env["data"] = data;
  env["display"] = display;
  return dump(env);
}

}  // namespace varnelo::server
