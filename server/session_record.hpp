#pragma once
// The session record (the host's hand-over) for a member of this server, with every
// address pointing here.
#include <string>

#include "server/settings.hpp"
#include "server/store.hpp"
#include "server/wire.hpp"

namespace varnelo::server {

struct SessionOptions {
  std::string name = "Player";
  bool guest = false;
  bool new_user = false;
  std::string tier;  // empty: keep the member's
  std::string lang = "en";
};

// Finds or creates the member, issues a token and returns the record; throws
// std::invalid_argument when the name breaks the name rule (server/names.hpp).
ojson make_session_record(Store& store, const Settings& settings, const SessionOptions& opt);

}  // namespace varnelo::server
