/*
 * Builds JSON text by appending to one string, with no tree in between. JsonWriter's value methods
 * first call BeforeValue, which decides on the comma from a stack holding one flag per open
 * container, and then append through the helpers above them. Each Key must be followed by exactly
 * one value, and each Begin needs its matching End; nesting is not checked, so wrong calls give
 * broken text.
 */
#include "core/json/json_writer.hpp"

#include <charconv>
#include <cmath>

namespace Varnelo::Network {

namespace {

// The number is split at its exponent because ".0" has to go before it: 3 becomes "3.0", and 1e+20
// becomes "1.0e+20".
template <class F>
void AppendFloating(std::string& out, F v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  auto exp = text.find('e');
  std::string_view mantissa = text.substr(0, exp);
  out += mantissa;
  if (mantissa.find('.') == std::string_view::npos) out += ".0";
  if (exp != std::string_view::npos) out += text.substr(exp);
}

template <class I>
void AppendInteger(std::string& out, I v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not valid.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  std::size_t n;
  // Bounds for the second byte, narrowed below for four lead bytes: after E0 or F0 a lower one
  // would be an overlong form, after ED a higher one a surrogate, and after F4 a higher one a
  // value past U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads that follow, as a sequence cut off by the end of the text would be
  // read out of bounds.
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

}  // namespace

void AppendJsonFloat(std::string& out, float v) { AppendFloating(out, v); }
void AppendJsonDouble(std::string& out, double v) { AppendFloating(out, v); }

void AppendJsonString(std::string& out, std::string_view v) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + v.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < v.size()) {
    // Copy the longest run that needs no escaping in one go: base64 pictures are megabytes.
    std::size_t run = i;
    while (run < v.size()) {
      auto c = static_cast<unsigned char>(v[run]);
      if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
      ++run;
    }
    out.append(v.data() + i, run - i);
    i = run;
    if (i >= v.size()) break;
    auto c = static_cast<unsigned char>(v[i]);
    if (c >= 0x80) {
      if (std::size_t n = Utf8Length(v, i)) {
        out.append(v.data() + i, n);
        i += n;
      } else {
        out += "\xEF\xBF\xBD";
        // Only one byte is skipped, so scanning resumes at the very next one: a text ending in E2
        // 82 gives two replacement characters.
        ++i;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    ++i;
  }
  out += '"';
}

void JsonWriter::BeforeValue() {
  // Key has already written the comma for this member, so its value must not add another.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // With no container open there is no flag to read, and a top-level value gets no comma.
  if (!hasValue_.empty()) {
    if (hasValue_.back()) out_ += ',';
    hasValue_.back() = true;
  }
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}
void JsonWriter::Bool(bool v) {
  BeforeValue();
  out_ += v ? "true" : "false";
}
void JsonWriter::Int(std::int64_t v) {
  BeforeValue();
  AppendInteger(out_, v);
}
void JsonWriter::UInt(std::uint64_t v) {
  BeforeValue();
  AppendInteger(out_, v);
}
void JsonWriter::Float(float v) {
  BeforeValue();
  AppendJsonFloat(out_, v);
}
void JsonWriter::Double(double v) {
  BeforeValue();
  AppendJsonDouble(out_, v);
}
void JsonWriter::String(std::string_view v) {
  BeforeValue();
  AppendJsonString(out_, v);
}
void JsonWriter::Raw(std::string_view json) {
  BeforeValue();
  out_ += json;
}
void JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  hasValue_.push_back(false);
}
// Needs an open object, since the top flag is read without looking for an empty stack.
void JsonWriter::Key(std::string_view name) {
  if (hasValue_.back()) out_ += ',';
  hasValue_.back() = true;
  AppendJsonString(out_, name);
  out_ += ':';
  afterKey_ = true;
}
void JsonWriter::EndObject() {
  // The parent's flag was set when this object began, so a following sibling still gets its comma.
  hasValue_.pop_back();
  out_ += '}';
}
void JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  hasValue_.push_back(false);
}
void JsonWriter::EndArray() {
  hasValue_.pop_back();
  out_ += ']';
}

}  // namespace Varnelo::Network
