#pragma once
// POST /session: how a client started without a host signs in. {"guest": true} makes a new
// guest; {"name": NAME} makes a new member of that name. An existing member is never signed in
// here, as nothing proves the caller is them: the client keeps the record it was given and uses
// it again. The answer's body is the session record itself.
#include "server/http.hpp"
#include "server/settings.hpp"
#include "server/store.hpp"

namespace varnelo::server {

inline constexpr const char* kSignInPath = "/session";

HttpResponse sign_in(Store& store, const Settings& settings, const HttpRequest& req);

}  // namespace varnelo::server
