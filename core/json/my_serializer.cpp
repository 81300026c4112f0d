/*
 * Does the type-independent work behind the serializer templates: it turns parsed nodes into
 * strings, numbers, documents or raw text, and builds and delivers failure lines. A read helper
 * that fails leaves its reason in the ReadContext and returns false; the templates add the member
 * path while unwinding, and the finished reason goes through ParseFailureLine to Emit. The error
 * sink is the one piece of shared state, guarded by a mutex.
 */
#include "core/json/my_serializer.hpp"

#include <memory>
#include <mutex>

#include "core/json/json_text.hpp"
#include "engine/console.hpp"

namespace Varnelo::Network {

namespace {

// A function-local static is created on first use, and thread-safely, so a failure reported during
// another file's static initialization still finds a working mutex.
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<MySerializer::ErrorSink>& SinkSlot() {
  static std::shared_ptr<MySerializer::ErrorSink> sink;
  return sink;
}

// The sink is copied under the lock but called outside it. A sink may therefore call SetErrorSink
// without deadlock, and one replaced meanwhile stays alive until its call returns.
void Emit(std::string line) {
  std::shared_ptr<MySerializer::ErrorSink> sink;
  {
    std::lock_guard lock(SinkMutex());
    sink = SinkSlot();
  }
  if (sink) (*sink)(std::move(line));
  else engine::Console::error(line);
}

// Folds ASCII letters only and ignores the locale; bytes of multi-byte characters stay as they
// are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ContainsIgnoreCase(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i)
    if (json_detail::EqualsIgnoreCase(haystack.substr(i, needle.size()), needle)) return true;
  return false;
}

using json_text::LiteralEnd;
using json_text::SkipSpace;

// Replaces the string values of members whose name mentions a token (the session's access
// token, the device's push token) so that a failed read never writes them to a log. Works on
// broken text too, since that is exactly when it is logged.
std::string MaskSecrets(std::string_view text) {
  // Each string literal is copied first and then judged as a possible name: {"pushToken": "abc"}
  // comes out as {"pushToken": "***"}, spacing kept.
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      out += text[i++];
      continue;
    }
    std::size_t end = LiteralEnd(text, i);
    if (end == std::string_view::npos) {
      out += text.substr(i);
      break;
    }
    std::string_view name = text.substr(i + 1, end - i - 1);
    out += text.substr(i, end - i + 1);
    i = end + 1;
    if (!ContainsIgnoreCase(name, "token")) continue;
    std::size_t colon = SkipSpace(text, i);
    // Without a colon the literal was a value or an array item, not a name. Scanning goes on from
    // just after it, so nothing is lost from the output.
    if (colon >= text.size() || text[colon] != ':') continue;
    std::size_t value = SkipSpace(text, colon + 1);
    if (value >= text.size() || text[value] != '"') continue;
    std::size_t valueEnd = LiteralEnd(text, value);
    out += text.substr(i, value - i);
    out += "\"***\"";
    // A value whose closing quote is missing swallows the rest of the text, so a secret cut off
    // halfway is not shown either.
    i = valueEnd == std::string_view::npos ? text.size() : valueEnd + 1;
  }
  return out;
}

// Failure lines keep the start of the text: a body of megabytes of pictures would otherwise
// flood the console, the log file and the monitoring upload. Short enough that the reason after
// it stays inside the console's line limit.
constexpr std::size_t kLoggedTextLimit = 3 * 1024;

// Recurses once per nesting level and keeps members in the order the node holds them.
void WriteNode(JsonWriter& w, const JsonNode& node) {
  using Kind = JsonNode::Kind;
  switch (node.kind()) {
    case Kind::Null: w.Null(); break;
    case Kind::Bool: w.Bool(node.as_bool()); break;
    case Kind::Int: w.Int(node.as_int()); break;
    case Kind::UInt: w.UInt(node.as_uint()); break;
    case Kind::Float: w.Double(node.as_float()); break;
    case Kind::String: w.String(node.as_string()); break;
    case Kind::Array:
      w.BeginArray();
      for (const auto& item : node.as_array()) WriteNode(w, item);
      w.EndArray();
      break;
    case Kind::Object:
      w.BeginObject();
      for (const auto& [k, v] : node.as_object()) {
        w.Key(k);
        WriteNode(w, v);
      }
      w.EndObject();
      break;
  }
}

}  // namespace

// The text "\"hi\"" gives hi, while 42 or an object comes back unchanged. Text that opens with a
// quote but does not parse as a string is also returned as it stands.
std::string RawJson::DataText() const {
  if (text.empty() || text.front() != '"') return text;
  JsonNode node;
  std::string error;
  if (ParseJson(text, node, error) && node.kind() == JsonNode::Kind::String) return node.as_string();
  return text;
}

namespace json_detail {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The leading dot lets segments be joined by putting each outer one in front: ".id", then "[2]",
// then ".items" make ".items[2].id", and Describe drops the first dot.
std::string KeySegment(std::string_view name) {
  std::string s = ".";
  s += name;
  return s;
}

// A null leaves the text empty, which is how RawJson marks an absent value. Anything else is
// written anew from the node, so the result is compact whatever spacing the sender used.
bool ReadRawJson(const JsonNode& node, RawJson& out) {
  out.text.clear();
  if (node.is_null()) return true;
  JsonWriter w;
  WriteNode(w, node);
  out.text = w.take();
  return true;
}

bool ReadJsonValue(const JsonNode& node, JsonValue& out, ReadContext& ctx) {
  using Kind = JsonNode::Kind;
  switch (node.kind()) {
    case Kind::Null: out = nullptr; return true;
    case Kind::Bool: out = node.as_bool(); return true;
    case Kind::Int: out = node.as_int(); return true;
    case Kind::UInt: out = node.as_uint(); return true;
    case Kind::Float: out = node.as_float(); return true;
    case Kind::String: out = node.as_string(); return true;
    case Kind::Array: {
      out = JsonValue::array();
      auto& items = out.get_ref<JsonValue::array_t&>();
      items.reserve(node.as_array().size());
      // Each item is read straight into its new slot, which avoids building a subtree and then
      // moving it.
      for (const auto& item : node.as_array())
        if (!ReadJsonValue(item, items.emplace_back(), ctx)) return false;
      return true;
    }
    case Kind::Object: {
      out = JsonValue::object();
      // Indexing creates the member at the end, which keeps the sender's order; should a name come
      // twice, the later value replaces the earlier one in its place.
      for (const auto& [k, v] : node.as_object())
        if (!ReadJsonValue(v, out[k], ctx)) return false;
      return true;
    }
  }
  return ctx.Fail("unknown value");
}

void WriteJsonValue(JsonWriter& w, const JsonValue& v) {
  using T = JsonValue::value_t;
  switch (v.type()) {
    case T::boolean: w.Bool(v.get<bool>()); break;
    case T::number_integer: w.Int(v.get<std::int64_t>()); break;
    case T::number_unsigned: w.UInt(v.get<std::uint64_t>()); break;
    case T::number_float: w.Double(v.get<double>()); break;
    case T::string: w.String(v.get_ref<const std::string&>()); break;
    case T::array:
      w.BeginArray();
      for (const auto& item : v) WriteJsonValue(w, item);
      w.EndArray();
      break;
    case T::object:
      w.BeginObject();
      for (const auto& [k, item] : v.items()) {
        w.Key(k);
        WriteJsonValue(w, item);
      }
      w.EndObject();
      break;
    case T::null:
    // These two kinds have no JSON form, so they are written as null to keep the surrounding text
    // valid.
    case T::binary:
    case T::discarded:
      w.Null();
      break;
  }
}

// The node's string is moved out rather than copied, so the node must not be read for it
// afterwards. Booleans, arrays and objects are refused.
bool ReadString(JsonNode& node, std::string& out, ReadContext& ctx) {
  using Kind = JsonNode::Kind;
  switch (node.kind()) {
    case Kind::String: out = std::move(node.as_string()); return true;
    case Kind::Null: out.clear(); return true;
    // A number where text is expected is taken as its decimal text, as the game's servers
    // have always been read.
    case Kind::Int: out = std::to_string(node.as_int()); return true;
    case Kind::UInt: out = std::to_string(node.as_uint()); return true;
    // Uses the writer's own number format, so 2.5 gives "2.5", where std::to_string would give
    // "2.500000".
    case Kind::Float: {
      out.clear();
      AppendJsonDouble(out, node.as_float());
      return true;
    }
    default: return ctx.Fail(std::string("expected a string, got ") + KindName(node.kind()));
  }
}

// Integers are accepted too, though those beyond 2^53 may be rounded to the nearest double. Null
// is an error here, unlike in ReadString.
bool ReadFloat(const JsonNode& node, double& out, ReadContext& ctx) {
  using Kind = JsonNode::Kind;
  switch (node.kind()) {
    case Kind::Int: out = static_cast<double>(node.as_int()); return true;
    case Kind::UInt: out = static_cast<double>(node.as_uint()); return true;
    case Kind::Float: out = node.as_float(); return true;
    default: return ctx.Fail(std::string("expected a number, got ") + KindName(node.kind()));
  }
}

// Range check shared by all integer types, with the result in sOut when negative is set and in
// uOut otherwise. For an 8-bit signed target lo is -128 and hi is 127: -5 comes back through sOut,
// 100 through uOut, and 200 fails. An unsigned target has lo 0, so every value below zero fails.
bool ReadIntegerAs(const JsonNode& node, std::int64_t lo, std::uint64_t hi, std::int64_t& sOut,
                   std::uint64_t& uOut, bool& negative, ReadContext& ctx) {
  using Kind = JsonNode::Kind;
  negative = false;
  switch (node.kind()) {
    case Kind::Int: {
      std::int64_t v = node.as_int();
      if (v < 0) {
        if (v < lo) return ctx.Fail("integer out of range");
        negative = true;
        sOut = v;
        return true;
      }
      uOut = static_cast<std::uint64_t>(v);
      if (uOut > hi) return ctx.Fail("integer out of range");
      return true;
    }
    case Kind::UInt:
      uOut = node.as_uint();
      if (uOut > hi) return ctx.Fail("integer out of range");
      return true;
    case Kind::Float: {
      double d = node.as_float();
      // Whole numbers written as floats pass, so 5.0 reads as 5 and 5.5 fails. NaN is stopped here
      // as well, because it never equals itself.
      if (std::trunc(d) != d) return ctx.Fail("expected an integer, got a fraction");
      if (d < 0) {
        if (d < static_cast<double>(lo)) return ctx.Fail("integer out of range");
        negative = true;
        sOut = static_cast<std::int64_t>(d);
        return true;
      }
      // The bound is 2^64. It has to be tested before the cast, since converting a double that
      // does not fit is undefined behaviour; infinity also ends here.
      if (d >= 18446744073709551616.0) return ctx.Fail("integer out of range");
      uOut = static_cast<std::uint64_t>(d);
      if (uOut > hi) return ctx.Fail("integer out of range");
      return true;
    }
    default: return ctx.Fail(std::string("expected an integer, got ") + KindName(node.kind()));
  }
}

}  // namespace json_detail

void MySerializer::SetErrorSink(ErrorSink sink) {
  std::lock_guard lock(SinkMutex());
  // An empty function is stored as a null pointer, which Emit takes as the sign to use the
  // console.
  SinkSlot() = sink ? std::make_shared<ErrorSink>(std::move(sink)) : nullptr;
}

std::string MySerializer::ParseFailureLine(std::string_view text, std::string_view error) {
  std::string shown = MaskSecrets(text);
  if (shown.size() > kLoggedTextLimit) {
    // Taken before the cut, and counts the masked text: 5000 bytes become the first 3072 followed
    // by "... (5000 characters)".
    std::size_t total = shown.size();
    shown.resize(kLoggedTextLimit);
    shown += "... (" + std::to_string(total) + " characters)";
  }
  std::string line = "Could not parse json ";
  line += shown;
  line += ". ";
  line += error;
  return line;
}

void MySerializer::ReportParseFailure(std::string_view text, std::string_view error) {
  Emit(ParseFailureLine(text, error));
}

// The line carries only the type's name and the reason, not the value, so there is nothing to mask
// or shorten.
void MySerializer::ReportSerializeFailure(std::string_view typeName, std::string_view error) {
  std::string line = "Could not serialize ";
  line += typeName;
  line += ". ";
  line += error;
  Emit(std::move(line));
}

}  // namespace Varnelo::Network
