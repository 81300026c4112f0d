/*
 * Turns one HTTP request into one response, whatever transport brought it. The constructor builds
 * four services, each a path prefix with a table of routes whose handlers call the store, the
 * content, the rules and the picture cache. A request's target is split into path and query, then
 * goes to sign-in, to the pictures or to a service; only the last of these asks for a token,
 * spends from the member's rate limit and looks up a route. Handlers give back a finished
 * response, except for a join, which hands over a function that delivers its answer later.
 * Exceptions thrown while a request is being routed or handled become a 500.
 */
#include "server/api.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <future>
#include <iostream>

#include "server/json_guard.hpp"
#include "server/names.hpp"
#include "server/numbers.hpp"
#include "server/sign_in.hpp"
#include "server/translations.hpp"

namespace varnelo::server {

namespace {

// The last envelope argument is the display flag: off for plain successes, on in error_response,
// and chosen by the rules in from().
HttpResponse ok(const ojson& data, const std::string& message = "") {
  return {200, "application/json", rest_envelope(true, message, data, false)};
}

// A member past a rate limit hears when to try again.
HttpResponse too_many(std::int64_t wait_ms) {
  // Rounds up, so that a member who waits as told is not early: 1500 ms gives 2 s, and 1 ms gives
  // 1 s.
  const auto seconds = std::max<std::int64_t>(1, (wait_ms + 999) / 1000);
  HttpResponse r = error_response(429, "Too many requests; try again in " + std::to_string(seconds) + " s.");
  // Capped at one day before the value is narrowed to int; the message above still names the
  // uncapped time.
  r.retry_after_s = static_cast<int>(std::min<std::int64_t>(seconds, 86'400));
  return r;
}

// Keeps the status, message and display flag that the rules chose, so a refused game action
// reaches the client as the rules worded it.
HttpResponse from(const RestResult& r) {
  return {r.status, "application/json", rest_envelope(r.ok(), r.message, r.data, r.display)};
}

// Gives -1 for anything but a hex digit, which url_decode tests before it combines two digits.
int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes "%41" to "A" and "+" to a space. An escape that is cut short or has a bad digit is kept
// as it stands, so "a%2" stays "a%2" and decoding cannot fail.
std::string url_decode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') out += ' ';
    else if (s[i] == '%' && i + 2 < s.size() && hexval(s[i + 1]) >= 0 && hexval(s[i + 2]) >= 0) {
      out += static_cast<char>(hexval(s[i + 1]) * 16 + hexval(s[i + 2]));
      i += 2;
    } else out += s[i];
  }
  return out;
}

// Gives nullopt both for an absent key and for a value that is no number or does not fit an int. A
// caller that must tell the two apart looks for the key first, as the leaderboard does.
std::optional<int> query_int(const std::map<std::string, std::string>& q, const std::string& key) {
  auto it = q.find(key);
  if (it == q.end()) return std::nullopt;
  const auto v = parse_int64(it->second, kIntMin, kIntMax);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

// A body read with its depth bounded; the refusal names what was wrong with it.
std::optional<HttpResponse> bad_body(const JsonRead& read) {
  if (read.ok()) return std::nullopt;
  return error_response(400, "The body is " + read.error + ".");
}

// An absent key and an empty value look the same to the caller: both give an empty string.
std::string query_str(const std::map<std::string, std::string>& q, const std::string& key) {
  auto it = q.find(key);
  return it == q.end() ? std::string() : it->second;
}

// Cuts the prefix off the caller's own string, but only on a match. A failed try leaves the path
// whole, so several prefixes can be tried in turn.
bool strip(std::string& path, const std::string& prefix) {
  if (path.rfind(prefix, 0) != 0) return false;
  path = path.substr(prefix.size());
  return true;
}

// timegm reads the fields as UTC, where mktime would apply the server's time zone. Months count
// from 0 and years from 1900 in std::tm, hence the shifts; utc_ms(1970, 2) is 31 days, or
// 2,678,400,000 ms.
std::int64_t utc_ms(int year, int month) {  // first instant of a month, UTC
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = 1;
  return static_cast<std::int64_t>(timegm(&tm)) * 1000;
}

// Amounts keep two decimals, so 2.5 gives "2.50"; other metrics are rounded to a whole number,
// with halves going away from zero, so 2.5 gives "3".
std::string format_value(const std::string& metric, double v) {
  if (metric == "amount") {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
  }
  return std::to_string(static_cast<long long>(std::llround(v)));
}

}  // namespace

// A page past this is refused: the offset it asks for must stay a sane number of rows.
constexpr int kMaxBoardPage = 1'000'000;
// Used both by the route that lists the fallback pictures and by media(), which refuses an index
// from this number up, so what is listed and what is served stay in step.
constexpr int kFallbackPictures = 3;  // per category

// The error counterpart of ok(): no data, and the display flag set.
HttpResponse error_response(int status, const std::string& message) {
  return {status, "application/json", rest_envelope(false, message, nullptr, true)};
}

// Splits before it decodes, so an escaped "?", "&" or "=" stays part of its name or value:
// "a=1%262" gives a the value "1&2". Returns the decoded path and adds the pairs to query.
std::string split_target(const std::string& target, std::map<std::string, std::string>& query) {
  const auto qpos = target.find('?');
  std::string path = url_decode(target.substr(0, qpos));
  if (qpos != std::string::npos) {
    std::string rest = target.substr(qpos + 1);
    std::size_t start = 0;
    // Each round takes the text up to the next "&" or the end. After the last pair start is one
    // past the size, which ends the loop; empty pairs, as in "a=1&&b=2", are skipped.
    while (start <= rest.size()) {
      auto amp = rest.find('&', start);
      if (amp == std::string::npos) amp = rest.size();
      const std::string pair = rest.substr(start, amp - start);
      if (!pair.empty()) {
        const auto eq = pair.find('=');
        // A name without "=" gets an empty value. When a name is repeated the last one wins:
        // "a=1&a=2" leaves a as "2".
        query[url_decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : url_decode(pair.substr(eq + 1));
      }
      start = amp + 1;
    }
  }
  return path;
}

// The monitoring allowance is set per minute but RateLimit is given a rate per second; dividing by
// 60.0 keeps the fraction, so 30 a minute becomes 0.5 and not 0.
Api::Api(const Settings& settings, Store& store, const Content& content, PictureCache& pictures, Rules& game,
         const Clock& clock)
    : settings_(settings), store_(store), content_(content), pictures_(pictures), game_(game), clock_(clock),
      rest_limit_(settings.rest_per_second, settings.rest_burst),
      monitoring_limit_(settings.monitoring_per_minute / 60.0, settings.monitoring_burst) {
  add_routes();
}

// The handlers capture this, and the tables point into settings_ and at monitoring_limit_, so the
// Api object must stay at one address, and the settings must outlive it, for as long as requests
// are served.
void Api::add_routes() {
  Service game_reader{&settings_.game_reader_prefix, "GET", false, {}};
  game_reader.routes = {
      {"api/parenttags/getpublishedparentTags", "GET", false, [this](const Call&) { return categories(); }},
      {"api/images/countdown-image-by-tag", "GET", false,
       [this](const Call& c) {
         const auto tag = query_int(c.q, "tagId");
         if (!tag) return error_response(400, "tagId must be a number.");
         if (!content_.topic(*tag)) return error_response(404, "Unknown category.");
         auto bytes = pictures_.get("countdown:" + std::to_string(*tag));
         if (!bytes) return error_response(500, "The countdown picture could not be made.");
         return ok(ojson{{"images", ojson::array({base64_encode(*bytes)})}});
       }},
      {"api/gameplay-images", "GET", false,
       [this](const Call& c) {
         std::map<int, std::string> keys;
         const auto named = query_str(c.q, "memberId");
         // memberId is optional, but when sent it must be the signed-in member's id, compared as
         // text, so "07" does not pass for member 7.
         if (!named.empty() && named != std::to_string(c.member))
           return error_response(403, "memberId does not match the signed-in member.");
         auto r = game_.gameplay_images(c.member, query_str(c.q, "lobbyId"), keys);
         if (!r.ok()) return from(r);
         ojson images = ojson::object();
         for (const auto& [id, key] : keys) {
           // A picture that cannot be made is left out of the map; the other pictures are still
           // sent.
           auto bytes = pictures_.get(key);
           if (bytes) images[std::to_string(id)] = base64_encode(*bytes);
         }
         return ok(ojson{{"images", images}});
       }},
      {"api/fallback-images", "GET", false,
       [this](const Call&) {
         const std::string media = game_.media_base();
         ojson map = ojson::object();
         for (const auto& t : content_.topics()) {
           ojson list = ojson::array();
           for (int i = 0; i < kFallbackPictures; ++i)
             list.push_back(media + "fallback/" + std::to_string(t.id) + "/" + std::to_string(i) + ".webp");
           map[std::to_string(t.id)] = list;
         }
         return ok(ojson{{"fallbackImages", map}});
       }},
      {"api/getGameTools", "GET", false, [this](const Call& c) { return tools(c.member, false, {}); }},
      {"api/leaderboard", "GET", false, [this](const Call& c) { return leaderboard(c.member, c.q); }},
  };

  // An empty method leaves the choice to each route, since this service mixes GET, POST and PATCH.
  // Its bodies are also read route by route, through reads_body.
  Service game_writer{&settings_.game_writer_prefix, "", false, {}};
  game_writer.routes = {
      {"api/lobby/status", "GET", false,
       [this](const Call& c) { return from(game_.player_state(c.member, query_str(c.q, "lobbyId"))); }},
      {"api/lobby/join", "POST", true, [this](const Call& c) { return join(c.member, c.body); }},
      {"api/lobby/rejoin", "PATCH", true, [this](const Call& c) { return from(game_.rejoin(c.member, c.body)); }},
      {"api/lobby/exit", "PATCH", true, [this](const Call& c) { return from(game_.exit(c.member, c.body)); }},
      {"api/gametools/refershGameTools", "POST", true, [this](const Call& c) { return tools(c.member, true, c.req.body); }},
      {"api/game/api-logs", "POST", true,
       [this](const Call& c) {
         // The contains test has to come before the lookup: on a const json, [] with a missing key
         // is undefined behaviour.
         const json& b = c.body;
         if (!b.is_object() || !b.contains("data") || !b["data"].is_array())
           return error_response(400, "data must be an array of records.");
         std::vector<std::string> records;
         // A record that is not text is stored as its JSON text. The replace handler keeps dump
         // from throwing on invalid UTF-8, which would lose the whole upload.
         for (const auto& r : b["data"])
           records.push_back(r.is_string() ? r.get<std::string>() : r.dump(-1, ' ', false, json::error_handler_t::replace));
         // Too long an upload is refused whole: with 1001 records none is stored.
         if (records.size() > 1000) return error_response(413, "At most 1000 records per upload.");
         store_.add_monitoring(c.member, records, clock_.now_ms(), settings_.monitoring_max_bytes,
                               settings_.monitoring_max_age_ms);
         return ok(ojson{{"stored", records.size()}});
       },
       &monitoring_limit_},
  };

  Service affiliate_reader{&settings_.affiliate_reader_prefix, "GET", false, {}};
  affiliate_reader.routes = {
      {"game-rule", "GET", false, [](const Call& c) { return ok(official_rules(query_str(c.q, "lang"))); }},
      {"v2/members/alltypebalance", "GET", false,
       [this](const Call& c) {
         auto m = store_.member(c.member);
         if (!m) return error_response(401, "Unknown member.");
         ojson data;
         data["affiliateWallet"] = {{"freeBalanceInDollar", m->free_balance}, {"lockedBalanceInDollar", m->locked_balance}};
         data["gameWallet"] = {{"balance", m->balance}};
         return ok(data);
       }},
      {"translate/languages", "GET", false, [](const Call&) { return ok(language_list()); }},
      {"translate/{}/applanguage", "GET", false,
       [](const Call& c) {
         auto table = translation_table(c.arg);
         // Repeats at most 16 characters of the asked language, so a long path does not make a
         // long message.
         if (!table) return error_response(404, "No translations for " + c.arg.substr(0, 16) + ".");
         return ok(*table);
       }},
  };

  // object_body makes dispatch parse the body and check that it is an object first, so these
  // handlers can call contains on it at once. An empty body counts as {}, which lets logout and
  // account deletion be sent without one.
  Service affiliate_writer{&settings_.affiliate_writer_prefix, "PATCH", true, {}};
  affiliate_writer.routes = {
      {"user/updateUserName", "PATCH", false,
       [this](const Call& c) {
         const json& b = c.body;
         if (!b.contains("userName") || !b["userName"].is_string()) return error_response(400, "userName must be text.");
         const NameCheck name = check_name(b["userName"].get<std::string>());
         if (!name.ok()) return error_response(400, name.error);
         if (!store_.rename(c.member, name.name)) return error_response(409, "This user name is taken.");
         return ok(nullptr, "User name updated.");
       }},
      {"user/deleteaccount", "PATCH", false,
       [this](const Call& c) {
         // The store comes first, so that the old tokens no longer work when on_revoked closes
         // what they opened. The callback may be unset, and calling an empty std::function would
         // throw.
         store_.delete_member(c.member);
         if (on_revoked) on_revoked(c.member);
         return ok(ojson::object(), "Account deleted.");
       }},
      {"v3/user/{}/logout", "PATCH", false,
       [this](const Call& c) {
         // The id in the path must be the caller's own; it selects nothing, since the tokens
         // revoked are those of c.member.
         if (c.arg != std::to_string(c.member)) return error_response(403, "A member can log out only themselves.");
         store_.revoke_tokens(c.member);
         if (on_revoked) on_revoked(c.member);
         return ok(ojson::object(), "Logged out.");
       }},
  };
  // The order counts: endpoint takes the first service whose prefix fits, so if one prefix began
  // another, the earlier service would get the request.
  services_ = {std::move(game_reader), std::move(game_writer), std::move(affiliate_reader), std::move(affiliate_writer)};
}

std::optional<std::uint64_t> Api::authenticate(const std::string& token) { return store_.member_for_token(token); }

// Blocks the calling thread on a future when begin leaves the answer for later. The reply must
// come exactly once: without it get() never returns, and a second set_value throws. The promise is
// captured by reference and lives in this frame, which get() holds open until the answer is there.
HttpResponse Api::handle(const HttpRequest& req) {
  HttpResponse res = begin(req);
  if (!res.later) return res;
  std::promise<HttpResponse> answer;
  auto result = answer.get_future();
  res.later([&answer](HttpResponse r) { answer.set_value(std::move(r)); });
  return result.get();
}

HttpResponse Api::begin(const HttpRequest& req) {
  std::map<std::string, std::string> q;
  std::string path = split_target(req.target, q);
  if (path == "/" && req.method == "GET") return {200, "text/plain", "varnelo-server\n"};
  // A copy for the log line below, since strip cuts prefixes off path itself.
  const std::string what = path;
  try {
    if (path == kSignInPath) return sign_in(store_, settings_, req);
    if (strip(path, settings_.media_prefix)) {
      if (req.method != "GET" && req.method != "HEAD") return error_response(405, "Pictures are read with GET.");
      return media(path);
    }
    return endpoint(req, path, q);
  } catch (const std::exception& e) {
    // A failing store (locked, damaged, read-only) costs this request, not the server.
    std::cerr << "varnelo-server: " << req.method << " " << what.substr(0, 200) << " failed: " << e.what() << std::endl;
    return error_response(500, std::string("Internal error: ") + e.what());
  }
}

// Checks run from cheap to costly: prefix, token header, token lookup, rate limit. A path outside
// the services is therefore a 404 even without a token. path comes out without its prefix, the
// form the route patterns are written in.
HttpResponse Api::endpoint(const HttpRequest& req, std::string& path, const std::map<std::string, std::string>& q) {
  const Service* service = nullptr;
  for (const auto& sv : services_)
    if (strip(path, *sv.prefix)) {
      service = &sv;
      break;
    }
  if (!service) return error_response(404, "No such endpoint.");
  auto token = req.headers.find("token");
  if (token == req.headers.end() || token->second.empty()) return error_response(401, "The token header is missing.");
  auto member = authenticate(token->second);
  if (!member) return error_response(401, "The token is not valid.");
  // take gives 0 when the request may pass and otherwise the wait in milliseconds. It is asked by
  // member, not by token.
  if (const auto wait = rest_limit_.take(*member, clock_.now_ms())) return too_many(wait);
  return dispatch(*service, req, path, q, *member);
}

namespace {

// "translate/{}/applanguage" matches "translate/de/applanguage" and gives "de".
bool matches(const std::string& pattern, const std::string& path, std::string& arg) {
  const auto hole = pattern.find("{}");
  if (hole == std::string::npos) return path == pattern;
  const std::string pre = pattern.substr(0, hole), post = pattern.substr(hole + 2);
  // The path must be longer than both fixed parts together, so {} never matches nothing. It also
  // stops the parts from overlapping: "translate/applanguage" has 21 characters against 10 + 12,
  // and would otherwise match by using its one slash twice.
  if (path.size() <= pre.size() + post.size() || path.rfind(pre, 0) != 0 ||
      path.compare(path.size() - post.size(), post.size(), post) != 0)
    return false;
  arg = path.substr(pre.size(), path.size() - pre.size() - post.size());
  return true;
}

HttpResponse wrong_method(const std::string& method) { return error_response(405, "Use " + method + " here."); }

}  // namespace

// A service that names one method refuses any other before it looks at the path; a route's
// body is read before its method is checked.
HttpResponse Api::dispatch(const Service& service, const HttpRequest& req, const std::string& path,
                           const std::map<std::string, std::string>& q, std::uint64_t member) {
  if (!service.method.empty() && req.method != service.method) return wrong_method(service.method);
  JsonRead read;
  if (service.object_body) {
    // No body at all is read as {}, so that a call without arguments passes the object check
    // below.
    read = read_json(req.body.empty() ? std::string_view("{}") : std::string_view(req.body));
    if (auto refused = bad_body(read)) return *refused;
    if (!read.value.is_object()) return error_response(400, "The body is not a JSON object.");
  }
  std::string arg;
  // The first route whose path fits settles the request, even if only to refuse the method. A
  // second route with the same path and another method would never be reached.
  for (const auto& route : service.routes) {
    if (!matches(route.path, path, arg)) continue;
    if (route.reads_body) {
      // Here an empty body goes to the parser as it is, not as {}.
      read = read_json(req.body);
      if (auto refused = bad_body(read)) return *refused;
    }
    if (req.method != route.method) return wrong_method(route.method);
    // Taken after the method check, so a call with the wrong method does not use up the route's
    // own allowance, though it has already counted against the REST one.
    if (route.limit)
      if (const auto wait = route.limit->take(member, clock_.now_ms())) return too_many(wait);
    // Call holds references to this function's locals, so a handler that answers later must copy
    // what it needs, as join does with the body.
    return route.handle(Call{req, q, member, read.value, arg});
  }
  return error_response(404, "No such endpoint.");
}

HttpResponse Api::media(const std::string& path) {
  // Only the fixed shapes below map to pictures; nothing of the path reaches the file system.
  auto number = [](const std::string& s, std::uint64_t& out) {
    // Eighteen digits stay below 10^18, so the sum cannot overflow 64 bits. Leading zeros are
    // accepted, and as keys are built from the number, "007" and "7" share one picture.
    if (s.empty() || s.size() > 18) return false;
    out = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
  };
  const std::string ext = ".webp";
  // A path of just ".webp" is refused too, as it leaves no name.
  if (path.size() <= ext.size() || path.compare(path.size() - ext.size(), ext.size(), ext) != 0)
    return error_response(404, "No such picture.");
  const std::string stem = path.substr(0, path.size() - ext.size());
  // Only the first slash divides kind from argument: "fallback/5/1" gives "fallback" and "5/1",
  // which its own branch splits again.
  const auto slash = stem.find('/');
  if (slash == std::string::npos) return error_response(404, "No such picture.");
  const std::string kind = stem.substr(0, slash), arg = stem.substr(slash + 1);
  // Pictures exist only for what the server hands out (members, categories, listed
  // questions), so that the set of pictures ever made is bounded and each is made once.
  auto topic = [&](std::uint64_t id) { return id <= kIntMax && content_.topic(static_cast<int>(id)) != nullptr; };
  // The range test must come before the cast, which could otherwise turn a large id into some
  // other valid one.
  auto sub_category = [&](std::uint64_t id) { return id <= kIntMax && content_.sub_category(static_cast<int>(id)) != nullptr; };
  std::string key;
  std::uint64_t n = 0;
  // number writes n as a side effect, so in each branch it has to stand before the tests that read
  // n. A branch that fails leaves key empty.
  if (kind == "avatars" && number(arg, n) && (is_game_avatar(n) || store_.known_member(n)))
    key = "avatar:" + std::to_string(n);
  else if (kind == "categories" && number(arg, n) && (topic(n) || sub_category(n))) key = "card:" + std::to_string(n * 7919);
  else if (kind == "icons" && number(arg, n) && topic(n)) key = "icon:" + std::to_string(n);
  else if (kind == "clubs" && number(arg, n) && topic(n)) key = "club:" + std::to_string(n);
  else if (kind == "countdown" && number(arg, n) && topic(n)) key = "countdown:" + std::to_string(n);
  else if (kind == "flags" && arg.size() == 2) key = "flag:" + arg;
  else if (kind == "questions" && number(arg, n) && n <= kIntMax) {
    key = game_.picture_of_question(static_cast<int>(n));
  } else if (kind == "fallback") {
    const auto s2 = arg.find('/');
    std::uint64_t tag = 0, idx = 0;
    if (s2 == std::string::npos || !number(arg.substr(0, s2), tag) || !number(arg.substr(s2 + 1), idx) || !topic(tag) ||
        idx >= kFallbackPictures)
      return error_response(404, "No such picture.");
    // With idx below 3, steps of 131 keep the categories apart: tag 2 uses 262 to 264, and tag 3
    // starts at 393.
    key = "card:" + std::to_string(tag * 131 + idx);
  }
  // Catches unknown kinds, ids that failed their test, and a question for which the rules gave no
  // key.
  if (key.empty()) return error_response(404, "No such picture.");
  auto bytes = pictures_.get(key);
  if (!bytes) return error_response(404, "No such picture.");
  return {200, "image/webp", *bytes};
}

// Joins three flat lists by id into a tree of categories, sub-categories and topics, keeping the
// order of the content's lists. A category or sub-category with nothing under it is still sent,
// with an empty array.
HttpResponse Api::categories() {
  const std::string media = game_.media_base();
  ojson cats = ojson::array();
  for (const auto& c : content_.categories()) {
    ojson cat;
    cat["name"] = c.name;
    cat["id"] = c.id;
    cat["subCategories"] = ojson::array();
    for (const auto& s : content_.sub_categories()) {
      if (s.category != c.id) continue;
      ojson sub;
      sub["name"] = s.name;
      sub["id"] = s.id;
      sub["image"] = media + "categories/" + std::to_string(s.id) + ".webp";
      sub["parentTags"] = ojson::array();
      for (const auto& t : content_.topics()) {
        if (t.sub_category != s.id) continue;
        ojson tag;
        tag["id"] = t.id;
        tag["name"] = t.name;
        tag["image"] = media + "categories/" + std::to_string(t.id) + ".webp";
        tag["icon"] = media + "icons/" + std::to_string(t.id) + ".webp";
        tag["isLeaderBoardDisplayable"] = true;
        sub["parentTags"].push_back(tag);
      }
      cat["subCategories"].push_back(sub);
    }
    cats.push_back(cat);
  }
  return ok(ojson{{"categories", cats}});
}

// A join is answered once its group commit is on disk, without a network thread waiting for it.
HttpResponse Api::join(std::uint64_t member, json body) {
  HttpResponse res;
  // The body is moved into the function because the one dispatch parsed is gone by the time this
  // runs. Nothing reaches the rules until the transport, or handle, calls later.
  res.later = [this, member, body = std::move(body)](HttpResponse::Reply reply) {
    game_.join_async(member, body, [reply = std::move(reply)](RestResult r) { reply(from(r)); });
  };
  return res;
}

// Serves both the plain read and the refresh. A bad refresh body is refused before the store is
// touched.
HttpResponse Api::tools(std::uint64_t member, bool refresh, const std::string& body) {
  const auto now = clock_.now_ms();
  if (refresh) {
    const JsonRead read = read_json(body);
    if (auto refused = bad_body(read)) return *refused;
    const json& b = read.value;
    if (!b.is_object() || !b.contains("refreshTool") || !b["refreshTool"].is_string() ||
        b["refreshTool"] != "all")
      return error_response(400, "refreshTool must be \"all\".");
  }
  ToolSlots slots = store_.slots(member);
  bool changed = false;
  for (auto& list : slots)
    for (auto& t : list) {
      // A slot holds the time its cooldown ends, or -1 when free. Ended cooldowns are cleared
      // here, so they are neither shown as cooling nor charged for by refresh_all.
      if (t >= 0 && t <= now) { t = -1; changed = true; }
    }
  if (refresh) {
    // Saved before the refresh because a refusal returns at once and would skip the save further
    // down.
    if (changed) store_.set_slots(member, slots);
    if (auto refused = refresh_all(member, slots)) return {400, "application/json", rest_envelope(false, *refused, nullptr, true)};
    changed = true;
  }
  if (changed) store_.set_slots(member, slots);
  // Read after the refresh has been paid for, so the credits in the answer are what is left.
  auto m = store_.member(member);
  ojson t;
  for (int i = 0; i < 3; ++i) t[std::to_string(i + 1)] = slots[static_cast<std::size_t>(i)];
  ojson data;
  data["tools"] = t;
  data["credits"] = m ? m->credits : 0;
  data["cooldownTimeDuration"] = settings_.tool_cooldown_ms;
  return ok(data, refresh ? "Tools refreshed." : "");
}

// Frees the slots only in the caller's copy, and only once the credits are spent; the caller has
// to save them. With 4 slots cooling at a cost of 10 and a balance of 25, the price is min(40, 25)
// = 25.
std::optional<std::string> Api::refresh_all(std::uint64_t member, ToolSlots& slots) {
  // The price is what the client shows: a cost per cooling slot, at most the whole balance.
  std::int64_t cooling = 0;
  for (const auto& list : slots) cooling += std::count_if(list.begin(), list.end(), [](std::int64_t t) { return t >= 0; });
  if (cooling == 0) return "There are no tools to refresh.";
  auto m = store_.member(member);
  const std::int64_t balance = m ? m->credits : 0;
  const std::int64_t price = std::min(cooling * std::max<std::int64_t>(0, settings_.refresh_cost), balance);
  // An empty balance is refused only while refreshing costs something; at a cost of 0 the price is
  // 0 and a member without credits can refresh too.
  if ((settings_.refresh_cost > 0 && balance <= 0) || !store_.spend_credits(member, std::max<std::int64_t>(0, price)))
    return "Not enough credits to refresh the tools.";
  for (auto& list : slots)
    for (auto& t : list) t = -1;
  return std::nullopt;
}

// Reads and checks the filters, turns month and year into a time span, and sends the asked page
// with the member's own standing. The filter in the answer holds the values as adjusted here, so
// the client sees what was really applied.
HttpResponse Api::leaderboard(std::uint64_t member, const std::map<std::string, std::string>& q) {
  BoardQuery bq;
  bq.metric = query_str(q, "type");
  if (bq.metric.empty()) bq.metric = "amount";
  if (bq.metric != "streak" && bq.metric != "rounds" && bq.metric != "score" && bq.metric != "amount")
    return error_response(400, "type must be streak, rounds, score or amount.");
  // An absent filter takes its default, while one that is present but unreadable sets bad, so a
  // single check after all the reads covers them. -1 stands for no filter.
  auto num = [&](const char* key, int def, bool& bad) {
    if (!q.count(key)) return def;
    auto v = query_int(q, key);
    if (!v) bad = true;
    return v.value_or(def);
  };
  bool bad = false;
  bq.parent_tag = num("pid", -1, bad);
  bq.sub_category = num("scid", -1, bad);
  bq.category = num("cid", -1, bad);
  bq.page = num("page", 1, bad);
  int month = num("month", -1, bad), year = num("year", -1, bad);
  const int all_time = num("allTime", -1, bad);
  if (bad) return error_response(400, "Filter values must be numbers.");
  // Page 0 and negative pages become page 1, while too high a page is refused.
  if (bq.page < 1) bq.page = 1;
  if (bq.page > kMaxBoardPage) return error_response(400, "page is out of range.");
  if (month != -1 && (month < 1 || month > 12)) return error_response(400, "month must be 1 to 12 or -1.");
  if (year != -1 && (year < 1970 || year > 9999)) return error_response(400, "year is out of range.");
  // A chosen topic already lies within one sub-category, so the wider filter is dropped.
  if (bq.parent_tag != -1) bq.sub_category = -1;
  // allTime=1 overrides month and year, but only after their range checks, so a bad month is
  // refused even then.
  if (all_time == 1) {
    month = -1;
    year = -1;
  }
  // A month without a year means that month of the current UTC year.
  if (month != -1 && year == -1) {
    const std::time_t t = static_cast<std::time_t>(clock_.now_ms() / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    year = tm.tm_year + 1900;
  }
  if (year != -1) {
    // The span runs from the first instant of the period to the first instant of the next.
    // December needs its own case: month 12 of 2024 ends at utc_ms(2025, 1). Without a year, both
    // bounds keep BoardQuery's defaults.
    bq.from_ms = month != -1 ? utc_ms(year, month) : utc_ms(year, 1);
    bq.to_ms = month != -1 ? (month == 12 ? utc_ms(year + 1, 1) : utc_ms(year, month + 1)) : utc_ms(year + 1, 1);
  }
  BoardPage page = store_.board(bq, member);
  const std::string media = game_.media_base();
  // Rounds up, so a part-filled last page counts: 21 rows at 10 a page give (21 + 9) / 10 = 3.
  const int pages = (page.total_rows + bq.page_size - 1) / bq.page_size;
  ojson rows = ojson::array();
  for (const auto& r : page.rows) {
    ojson o;
    o["id"] = r.member_id;
    o["name"] = r.name;
    o["image"] = media + r.avatar;
    o["value"] = format_value(bq.metric, r.value);
    o["mostPlayedclubId"] = store_.most_played_club(r.member_id);
    o["flagCode"] = r.flag_code;
    rows.push_back(o);
  }
  ojson self;
  auto me = store_.member(member);
  // A member with no place on this board is sent as playerId 0 with empty rank and value, while
  // name and picture are still filled in.
  self["playerId"] = page.self ? member : 0;
  self["name"] = me ? me->name : "";
  self["image"] = media + avatar_path(member);
  self["rank"] = page.self ? std::to_string(page.self->rank) : "";
  self["value"] = page.self ? format_value(bq.metric, page.self->value) : "";
  self["rankChange"] = page.self ? page.self->rank_change : 0;
  self["mostPlayedclubId"] = store_.most_played_club(member);
  self["flagCode"] = me ? me->flag_code : "";
  ojson filter;
  filter["metrics"] = bq.metric;
  filter["parentTagId"] = bq.parent_tag;
  filter["subCategoryId"] = bq.sub_category;
  filter["CategoryId"] = bq.category;
  filter["month"] = month;
  filter["year"] = year;
  filter["lang"] = query_str(q, "lang");
  ojson data;
  data["LeaderboardHistory"] = rows;
  data["selfData"] = self;
  data["filter"] = filter;
  data["currentPage"] = bq.page;
  // -1 tells that this page has no rows, which is also the answer for a page past the end of a
  // board that does have some.
  data["pageCap"] = rows.empty() ? -1 : pages;
  return ok(data);
}

}  // namespace varnelo::server
