#pragma once
// The game's JSON wrappers. A record describes its members once, in a static fields() table of
// (wire name, member pointer) in declaration order, and that one table drives both reading and
// writing:
//
//   struct QuestionData {
//     std::string question;
//     std::int32_t id = 0;
//     static constexpr auto fields() {
//       return std::tuple{field("question", &QuestionData::question), field("id", &QuestionData::id)};
//     }
//   };
//
// Reading matches each member of the text to the record exactly first and otherwise without
// regard to case, ignores members the record does not have, and leaves missing ones at their
// defaults. Member types: bool, integers, float, double, std::string, std::optional, std::vector,
// OrderedMap with string or integer keys, nested records, JsonValue (any value, kept as a
// document) and RawJson (any value, kept as its JSON text).
//
// Neither direction throws: reading reports failures as an error text (and through the error
// sink for the logging overloads); writing never fails on record data.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <typeinfo>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json/json_node.hpp"
#include "core/json/json_value.hpp"
#include "core/json/json_writer.hpp"
#include "core/json/ordered_map.hpp"

namespace Varnelo::Network {

// Any JSON value held as its compact JSON text; empty text means absent (written as null).
struct RawJson {
  std::string text;

  bool has_value() const { return !text.empty(); }
  // The value as socket observers receive it: a string as its bare characters, anything else
  // as its JSON text.
  std::string DataText() const;
  friend bool operator==(const RawJson&, const RawJson&) = default;
};

template <class C, class M>
struct Field {
  std::string_view name;
  M C::*member;
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view name, M C::*member) {
  return {name, member};
}

template <class T>
concept Record = requires { T::fields(); };

namespace json_detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsOrderedMap : std::false_type {};
template <class K, class V> struct IsOrderedMap<OrderedMap<K, V>> : std::true_type {};

template <class T>
inline constexpr bool kIsInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// Failure details collected while a read unwinds: the innermost message and the member path.
struct ReadContext {
  std::string message;
  std::string path;

  bool Fail(std::string text) {
    message = std::move(text);
    return false;
  }
  void Enter(std::string_view segment) { path.insert(0, segment); }
  std::string Describe() const {
    return path.empty() ? message : "at '" + path.substr(path[0] == '.' ? 1 : 0) + "': " + message;
  }
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string KeySegment(std::string_view name);
bool ReadRawJson(const JsonNode& node, RawJson& out);
bool ReadJsonValue(const JsonNode& node, JsonValue& out, ReadContext& ctx);
void WriteJsonValue(JsonWriter& w, const JsonValue& v);
bool ReadString(JsonNode& node, std::string& out, ReadContext& ctx);
bool ReadFloat(const JsonNode& node, double& out, ReadContext& ctx);
bool ReadIntegerAs(const JsonNode& node, std::int64_t lo, std::uint64_t hi, std::int64_t& sOut,
                   std::uint64_t& uOut, bool& negative, ReadContext& ctx);

template <class T> bool Read(JsonNode& node, T& out, ReadContext& ctx);
template <class T> void Write(JsonWriter& w, const T& value);

template <Record T>
constexpr auto FieldNames() {
  return std::apply([](auto... f) { return std::array<std::string_view, sizeof...(f)>{f.name...}; },
                    T::fields());
}

template <Record T>
int FindField(std::string_view key) {
  static constexpr auto names = FieldNames<T>();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == key) return static_cast<int>(i);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (EqualsIgnoreCase(names[i], key)) return static_cast<int>(i);
  return -1;
}

template <class Tuple, class F, std::size_t... I>
bool VisitAt(const Tuple& t, std::size_t idx, F&& f, std::index_sequence<I...>) {
  bool result = false;
  (void)((I == idx ? (result = f(std::get<I>(t)), true) : false) || ...);
  return result;
}

template <class I>
bool ReadInteger(const JsonNode& node, I& out, ReadContext& ctx) {
  std::int64_t s = 0;
  std::uint64_t u = 0;
  bool negative = false;
  constexpr auto lo = static_cast<std::int64_t>(std::numeric_limits<I>::min());
  constexpr auto hi = static_cast<std::uint64_t>(std::numeric_limits<I>::max());
  if (!ReadIntegerAs(node, lo, hi, s, u, negative, ctx)) return false;
  out = negative ? static_cast<I>(s) : static_cast<I>(u);
  return true;
}

template <class T>
bool Read(JsonNode& node, T& out, ReadContext& ctx) {
  using Kind = JsonNode::Kind;
  if constexpr (std::is_same_v<T, bool>) {
    if (node.kind() != Kind::Bool) return ctx.Fail(std::string("expected a boolean, got ") + KindName(node.kind()));
    out = node.as_bool();
    return true;
  } else if constexpr (kIsInteger<T>) {
    return ReadInteger(node, out, ctx);
  } else if constexpr (std::is_floating_point_v<T>) {
    double d = 0;
    if (!ReadFloat(node, d, ctx)) return false;
    if constexpr (std::is_same_v<T, float>) {
      // Values up to half a step past the largest float still round to it (its own text reads
      // back that way); anything beyond would become infinity.
      if (!(std::abs(d) < 0x1.ffffffp127)) return ctx.Fail("number out of range");
    }
    out = static_cast<T>(d);
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return ReadString(node, out, ctx);
  } else if constexpr (std::is_same_v<T, RawJson>) {
    return ReadRawJson(node, out);
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    return ReadJsonValue(node, out, ctx);
  } else if constexpr (IsOptional<T>::value) {
    if (node.is_null()) {
      out.reset();
      return true;
    }
    auto& value = out.emplace();
    return Read(node, value, ctx);
  } else if constexpr (IsVector<T>::value) {
    if (node.is_null()) {
      out.clear();
      return true;
    }
    if (node.kind() != Kind::Array) return ctx.Fail(std::string("expected an array, got ") + KindName(node.kind()));
    auto& items = node.as_array();
    out.clear();
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!Read(items[i], out.emplace_back(), ctx)) {
        ctx.Enter("[" + std::to_string(i) + "]");
        return false;
      }
    }
    return true;
  } else if constexpr (IsOrderedMap<T>::value) {
    using K = std::remove_cvref_t<decltype(std::declval<typename T::value_type>().first)>;
    using V = std::remove_cvref_t<decltype(std::declval<typename T::value_type>().second)>;
    if (node.is_null()) {
      out.clear();
      return true;
    }
    if (node.kind() != Kind::Object) return ctx.Fail(std::string("expected an object, got ") + KindName(node.kind()));
    out.clear();
    out.reserve(node.as_object().size());
    for (auto& [key, value] : node.as_object()) {
      V v{};
      if (!Read(value, v, ctx)) {
        ctx.Enter(KeySegment(key));
        return false;
      }
      if constexpr (std::is_same_v<K, std::string>) {
        out.insert_or_assign(key, std::move(v));
      } else {
        static_assert(kIsInteger<K>, "map keys are strings or integers");
        K k{};
        auto res = std::from_chars(key.data(), key.data() + key.size(), k);
        if (key.empty() || res.ec != std::errc() || res.ptr != key.data() + key.size()) {
          ctx.Enter(KeySegment(key));
          return ctx.Fail("key is not an integer in range");
        }
        out.insert_or_assign(k, std::move(v));
      }
    }
    return true;
  } else if constexpr (Record<T>) {
    static constexpr auto fields = T::fields();
    constexpr auto count = std::tuple_size_v<std::remove_cv_t<decltype(fields)>>;
    // A null record keeps its defaults; a record without members (answers whose content is
    // never read) takes any value.
    if (node.is_null() || count == 0) return true;
    if (node.kind() != Kind::Object) return ctx.Fail(std::string("expected an object, got ") + KindName(node.kind()));
    for (auto& member : node.as_object()) {
      const std::string& key = member.first;
      JsonNode& value = member.second;  // a plain reference: lambdas cannot capture bindings in clang 14
      int idx = FindField<T>(key);
      if (idx < 0) continue;
      bool ok = VisitAt(
          fields, static_cast<std::size_t>(idx), [&](const auto& f) { return Read(value, out.*(f.member), ctx); },
          std::make_index_sequence<count>{});
      if (!ok) {
        ctx.Enter(KeySegment(key));
        return false;
      }
    }
    return true;
  } else {
    static_assert(sizeof(T) == 0, "type cannot be read from JSON");
  }
}

template <class T>
void Write(JsonWriter& w, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    w.Bool(value);
  } else if constexpr (kIsInteger<T> && std::is_signed_v<T>) {
    w.Int(static_cast<std::int64_t>(value));
  } else if constexpr (kIsInteger<T>) {
    w.UInt(static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_same_v<T, float>) {
    w.Float(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    w.Double(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                       std::is_same_v<T, const char*>) {
    w.String(value);
  } else if constexpr (std::is_same_v<T, RawJson>) {
    if (value.has_value()) w.Raw(value.text);
    else w.Null();
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    WriteJsonValue(w, value);
  } else if constexpr (IsOptional<T>::value) {
    if (value) Write(w, *value);
    else w.Null();
  } else if constexpr (IsVector<T>::value) {
    w.BeginArray();
    for (const auto& item : value) Write(w, item);
    w.EndArray();
  } else if constexpr (IsOrderedMap<T>::value) {
    w.BeginObject();
    for (const auto& [k, v] : value) {
      if constexpr (kIsInteger<std::remove_cvref_t<decltype(k)>>) w.Key(std::to_string(k));
      else w.Key(k);
      Write(w, v);
    }
    w.EndObject();
  } else if constexpr (Record<T>) {
    w.BeginObject();
    std::apply(
        [&](const auto&... f) {
          ((w.Key(f.name), Write(w, value.*(f.member))), ...);
        },
        T::fields());
    w.EndObject();
  } else {
    static_assert(sizeof(T) == 0, "type cannot be written as JSON");
  }
}

}  // namespace json_detail

class MySerializer {
 public:
  using ErrorSink = std::function<void(std::string)>;

  // Where failure lines go ("Could not parse json ..."); the engine console by default. An
  // empty sink restores the default. Safe to call from any thread.
  static void SetErrorSink(ErrorSink sink);

  // JSON text of the value; empty text (after reporting "Could not serialize ...") only when
  // memory runs out.
  template <class T>
  static std::string Serialize(const T& value) {
    try {
      JsonWriter w;
      json_detail::Write(w, value);
      return w.take();
    } catch (const std::exception& ex) {
      ReportSerializeFailure(typeid(T).name(), ex.what());
      return {};
    }
  }

  // Reads a record from JSON text. Empty text gives none silently; a failure gives none and
  // sends "Could not parse json <text>. <reason>" to the error sink.
  template <class T>
  static std::optional<T> Deserialize(std::string_view text) {
    std::string error;
    auto result = Deserialize<T>(text, error);
    if (!result && !error.empty()) ReportParseFailure(text, error);
    return result;
  }

  // As above, but the reason is handed back (empty for empty text) and nothing is reported.
  template <class T>
  static std::optional<T> Deserialize(std::string_view text, std::string& error) {
    error.clear();
    if (text.empty()) return std::nullopt;
    JsonNode node;
    if (!ParseJson(text, node, error)) return std::nullopt;
    return FromNode<T>(node, error);
  }

  // Reads a record from an already parsed value; the node's strings are moved out.
  template <class T>
  static std::optional<T> FromNode(JsonNode& node, std::string& error) {
    json_detail::ReadContext ctx;
    std::optional<T> out;
    try {
      out.emplace();
      if (json_detail::Read(node, *out, ctx)) return out;
      error = ctx.Describe();
    } catch (const std::exception& ex) {
      error = ex.what();
    }
    return std::nullopt;
  }

  // The line a failed read reports, with secrets masked and long bodies shortened.
  static std::string ParseFailureLine(std::string_view text, std::string_view error);
  static void ReportParseFailure(std::string_view text, std::string_view error);
  static void ReportSerializeFailure(std::string_view typeName, std::string_view error);
};

}  // namespace Varnelo::Network
