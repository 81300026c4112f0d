/*
 * Gets the desktop client a session record. PrepareDesktopSession settles the server address,
 * reuses the stored record while server and name still fit, and otherwise makes the SignInCall it
 * was given. SignInOverHttp is the call that uses libcurl; it blocks until the server answers or a
 * timeout ends the wait. A failed sign-in comes back as text for the player and leaves the stored
 * server and record as they were.
 */
#include "app/desktop_sign_in.hpp"

#include <curl/curl.h>

#include <nlohmann/json.hpp>

#include "engine/platform/prefs.hpp"
#include "session/session_keys.hpp"

namespace varnelo_app {

namespace {

// Returning 0 for a chunk that holds data makes curl stop with a write error, so an oversized
// reply ends in the same branch as a lost connection. The limit is on the sum of the chunks: 65536
// bytes pass, one more does not.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* out) {
  auto* text = static_cast<std::string*>(out);
  // A session record is small; a server that sends more is not one.
  if (text->size() + size * count > 64 * 1024) return 0;
  text->append(data, size * count);
  return size * count;
}

std::string ServerMessage(const std::string& body) {
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_object() && json.contains("message") && json["message"].is_string())
    return json["message"].get<std::string>();
  return {};
}

}  // namespace

std::optional<std::string> NormalizeServer(const std::string& text) {
  std::string s = text.find("://") == std::string::npos ? "http://" + text : text;
  const bool http = s.rfind("http://", 0) == 0, https = s.rfind("https://", 0) == 0;
  if (!http && !https) return std::nullopt;
  const std::size_t host = s.find("://") + 3;
  while (s.size() > host && s.back() == '/') s.pop_back();
  if (s.size() == host || s[host] == ':' || s[host] == '/') return std::nullopt;
  // SignInOverHttp appends "/session", which would land inside a query or fragment. The cast keeps
  // UTF-8 bytes, negative where char is signed, from counting as control characters.
  for (char c : s)
    if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#') return std::nullopt;
  return s;
}

SignInAnswer SignInOverHttp(const std::string& server, const std::string& name) {
  SignInAnswer answer;
  CURL* curl = curl_easy_init();
  if (!curl) {
    answer.error = "The network library could not start.";
    return answer;
  }
  const std::string url = server + "/session";
  const std::string body = name.empty() ? nlohmann::json{{"guest", true}}.dump() : nlohmann::json{{"name", name}}.dump();
  std::string reply;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // curl keeps only the pointer here, so body has to live until curl_easy_perform returns.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 4L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) {
    answer.error = "No game server answers at " + server + " (" + curl_easy_strerror(code) + ").";
    return answer;
  }
  if (status != 200) {
    const std::string said = ServerMessage(reply);
    answer.error = "The game server at " + server + " refused the sign-in" + (said.empty() ? "." : ": " + said);
    return answer;
  }
  const auto record = nlohmann::json::parse(reply, nullptr, false);
  if (!record.is_object() || !record.contains("token")) {
    answer.error = "The server at " + server + " did not answer as a game server does.";
    return answer;
  }
  answer.record = record.dump();
  return answer;
}

std::optional<std::string> PrepareDesktopSession(engine::Prefs& prefs, const std::optional<std::string>& server,
                                                 const std::string& name, const SignInCall& call) {
  const std::string last = prefs.get_string(kServerKey);
  std::string chosen = server ? *server : last.empty() ? kDefaultServer : last;
  const auto normal = NormalizeServer(chosen);
  if (!normal) return "\"" + chosen + "\" is not a server address (e.g. http://127.0.0.1:8640).";
  // The record kept from the last start serves again on the same server, unless another
  // name is asked for.
  std::string record = prefs.get_string(kRecordKey);
  bool fresh = record.empty() || *normal != last;
  if (!fresh && !name.empty()) {
    const auto kept = nlohmann::json::parse(record, nullptr, false);
    // A kept record without userName compares as an empty string, which differs from the name
    // asked for.
    fresh = !kept.is_object() || kept.value("userName", std::string()) != name;
  }
  if (fresh) {
    SignInAnswer answer = call(*normal, name);
    if (!answer.record) return answer.error + " Start one (varnelo-server) or pick one with --server ADDRESS.";
    record = *answer.record;
    prefs.set_string(kServerKey, *normal);
    prefs.set_string(kRecordKey, record);
  }
  prefs.set_string(Varnelo::Utils::SessionKeys::UserData, record);
  prefs.save();
  return std::nullopt;
}

}  // namespace varnelo_app
