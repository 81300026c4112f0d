/*
 * Turns JSON text into a JsonNode tree and looks up members in it. ParseJson resets the caller's
 * node and hands it to a builder as the root; nlohmann's parser then calls the builder once per
 * token. Scalars and opening containers are written straight into their final place, and a stack
 * of open containers tells where that is. A callback that returns false stops the parse, and
 * ParseJson then reports the builder's error.
 */
#include "core/json/json_node.hpp"

#include <tuple>

#include <nlohmann/json.hpp>

namespace Varnelo::Network {

const JsonNode* JsonNode::member(std::string_view name) const {
  if (kind() != Kind::Object) return nullptr;
  // A linear scan in the sender's order; when a key occurs twice, both members are kept and the
  // first one is returned.
  for (const auto& m : as_object())
    if (m.first == name) return &m.second;
  return nullptr;
}

const char* KindName(JsonNode::Kind kind) {
  switch (kind) {
    case JsonNode::Kind::Null: return "null";
    case JsonNode::Kind::Bool: return "a boolean";
    case JsonNode::Kind::Int:
    case JsonNode::Kind::UInt: return "an integer";
    case JsonNode::Kind::Float: return "a number";
    case JsonNode::Kind::String: return "a string";
    case JsonNode::Kind::Array: return "an array";
    case JsonNode::Kind::Object: return "an object";
  }
  return "an unknown value";
}

namespace {

// Builds JsonNode trees from nlohmann's SAX events. Containers on the stack live inside their
// parent's vector, which is never touched while a child is open, so the pointers stay valid.
class NodeBuilder {
 public:
  using json = nlohmann::json;

  explicit NodeBuilder(JsonNode& root) : root_(root) {}

  bool null() { return put(JsonNode()); }
  bool boolean(bool v) { return put(JsonNode(v)); }
  bool number_integer(json::number_integer_t v) { return put(JsonNode(static_cast<std::int64_t>(v))); }
  // The parser reports non-negative integers here and negative ones above, so 5 becomes UInt and
  // -5 becomes Int.
  bool number_unsigned(json::number_unsigned_t v) { return put(JsonNode(static_cast<std::uint64_t>(v))); }
  bool number_float(json::number_float_t v, const json::string_t&) { return put(JsonNode(static_cast<double>(v))); }
  bool string(json::string_t& v) { return put(JsonNode(std::move(v))); }
  bool binary(json::binary_t&) {
    error = "binary values are not JSON";
    return false;
  }
  bool start_object(std::size_t) { return open(JsonNode(JsonNode::Object{})); }
  bool key(json::string_t& k) {
    // Adds the member with a null value, which slot() hands out for the value that follows.
    stack_.back()->as_object().emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(k)),
                                            std::forward_as_tuple());
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(JsonNode(JsonNode::Array{})); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    error = ex.what();
    return false;
  }

  std::string error;

 private:
  // Where the next value goes: the root, the last key's slot, or a new array element.
  JsonNode* slot() {
    if (stack_.empty()) return &root_;
    JsonNode* top = stack_.back();
    // Each call appends an element, so slot() must be called exactly once per value.
    if (top->kind() == JsonNode::Kind::Array) return &top->as_array().emplace_back();
    return &top->as_object().back().second;
  }
  bool put(JsonNode&& v) {
    *slot() = std::move(v);
    return true;
  }
  bool open(JsonNode&& container) {
    // Checked before the push: the 64th nested container still opens, the 65th is refused.
    if (stack_.size() >= kMaxJsonDepth) {
      error = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    JsonNode* s = slot();
    *s = std::move(container);
    // The pointer is to the node in its final place, so children are built there without a later
    // copy.
    stack_.push_back(s);
    return true;
  }

  JsonNode& root_;
  std::vector<JsonNode*> stack_;
};

}  // namespace

bool ParseJson(std::string_view text, JsonNode& out, std::string& error) {
  out = JsonNode();
  NodeBuilder builder(out);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder);
  } catch (const std::exception& ex) {
    // The SAX path reports through parse_error; this only guards against allocation failure.
    builder.error = ex.what();
    ok = false;
  }
  if (!ok) {
    error = builder.error.empty() ? std::string("malformed JSON") : builder.error;
    // Drops the partly built tree, so a failed parse leaves null.
    out = JsonNode();
  }
  return ok;
}

}  // namespace Varnelo::Network
