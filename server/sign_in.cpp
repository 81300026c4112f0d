#include "server/sign_in.hpp"

#include "server/json_guard.hpp"
#include "server/names.hpp"
#include "server/session_record.hpp"

namespace varnelo::server {

HttpResponse sign_in(Store& store, const Settings& settings, const HttpRequest& req) {
  if (req.method != "POST") return error_response(405, "Use POST here.");
  const JsonRead read = read_json(req.body.empty() ? std::string_view("{}") : std::string_view(req.body));
  if (!read.ok()) return error_response(400, "The body is " + read.error + ".");
  if (!read.value.is_object()) return error_response(400, "The body is not a JSON object.");
  const auto& body = read.value;
  SessionOptions opt;
  opt.guest = body.contains("guest") && body["guest"].is_boolean() && body["guest"].get<bool>();
  if (body.contains("lang") && body["lang"].is_string()) {
    opt.lang = body["lang"].get<std::string>();
    if (opt.lang.empty() || opt.lang.size() > 16) return error_response(400, "The language code is not valid.");
  }
  if (opt.guest) {
    opt.name = "Guest";
    opt.new_user = true;  // every guest is a member of its own
  } else {
    if (!body.contains("name") || !body["name"].is_string()) return error_response(400, "Give a name or ask for a guest.");
    // The one name rule of sign-in, join and rename; taken is decided whatever the case.
    const NameCheck name = check_name(body["name"].get<std::string>());
    if (!name.ok()) return error_response(400, name.error);
    opt.name = name.name;
    if (store.find_member(opt.name, false, false))
      return error_response(409, "The name " + opt.name + " is taken: pick another, or play as a guest.");
    opt.new_user = true;
  }
  ojson record = make_session_record(store, settings, opt);
  // isNewUser would send a fresh member to the name panel; the name was chosen already.
  if (!opt.guest) record["isNewUser"] = 0;
  return {200, "application/json", record.dump()};
}

}  // namespace varnelo::server
