#pragma once
// The wire format as this server writes it: the socket envelope and the REST envelope.
#include <nlohmann/json.hpp>
#include <string>

namespace varnelo::server {

using nlohmann::json;
using ojson = nlohmann::ordered_json;

// {"data":...,"metaData":null,"eventName":...,"code":...}
std::string socket_message(const std::string& event_name, const ojson& data, int code = 200);
// {"success":...,"message":...,"data":...,"display":...}
std::string rest_envelope(bool success, const std::string& message, const ojson& data, bool display);
// Text safe for JSON: invalid UTF-8 from a peer is replaced, never thrown on.
std::string dump(const ojson& j);

}  // namespace varnelo::server
