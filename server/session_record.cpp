/*
 * Signs a member in by name and builds the JSON record that a client session starts from. The name
 * is checked first, so a refused one throws before the store is touched; then the member is found
 * or created, the tier is settled and a token is issued for that id.
 */
#include "server/session_record.hpp"

#include <stdexcept>

#include "server/names.hpp"

namespace varnelo::server {

ojson make_session_record(Store& store, const Settings& settings, const SessionOptions& opt) {
  const NameCheck name = check_name(opt.name);
  if (!name.ok()) throw std::invalid_argument(name.error);
  auto m = store.find_member(name.name, opt.guest, false);
  // Asking for a new user creates a member even when the name was found. An empty tier means FREE
  // here, but leaves a found member's tier alone below.
  if (!m || opt.new_user) {
    m = store.create_member(name.name, opt.tier.empty() ? "FREE" : opt.tier, opt.guest, opt.new_user, false, "GB",
                            settings.start_credits, settings.tool_slots);
  } else if (!opt.tier.empty() && opt.tier != m->tier) {
    store.set_tier(m->id, opt.tier);
    // The record is filled from this copy, so it must follow the store.
    m->tier = opt.tier;
  }
  const std::string token = store.issue_token(m->id);
  const std::string base = settings.base_url();
  ojson r;
  r["vNo"] = "1.0.0";
  r["token"] = token;
  r["Device-Type"] = "DESKTOP";
  r["deviceToken"] = "";
  r["langVersion"] = settings.lang_version;
  r["currentLanguage"] = opt.lang;
  r["langListVersion"] = settings.lang_list_version;
  r["socketURL"] = settings.ws_url();
  // Base and prefix are joined with nothing between them, so the settings must supply any slash.
  r["gameReader"] = base + settings.game_reader_prefix;
  r["gameWriter"] = base + settings.game_writer_prefix;
  r["affiliateReader"] = base + settings.affiliate_reader_prefix;
  r["affiliateWriter"] = base + settings.affiliate_writer_prefix;
  r["pwaURL"] = settings.pwa_url;
  r["member-id"] = m->id;
  r["userName"] = m->name;
  r["member-Type"] = m->tier;
  r["userAvatar"] = base + settings.media_prefix + m->avatar;
  r["referenceId"] = opt.guest ? "guest-" + std::to_string(m->id) : "";
  r["backOfficeEnabled"] = 0;
  r["isNewUser"] = opt.new_user ? 1 : 0;
  r["UUID"] = "varnelo-desktop-" + std::to_string(m->id);
  r["isLoggingEnabled"] = 1;
  r["sendLogsToServer"] = 0;
  r["saveLogsToFile"] = 0;
  return r;
}

}  // namespace varnelo::server
