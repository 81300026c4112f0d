#pragma once
// The name of "any JSON value" without the JSON library's full header, for headers that only
// pass such values along (the hub, the logger's upload hook).
#include <nlohmann/json_fwd.hpp>

namespace Varnelo::Network {

// Any JSON value, in the sender's member order.
using JsonValue = nlohmann::ordered_json;

}  // namespace Varnelo::Network
