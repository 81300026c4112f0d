#include "server/names.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <vector>

namespace varnelo::server {

namespace {

// Characters that change how the text around them is shown, or that show nothing.
bool hidden_or_control(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:        // C0, DEL, C1: NUL, ESC, newline
    case U_FORMAT_CHAR:         // direction overrides and isolates, zero-width joiners, soft hyphen, tags
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
      return true;
    default:
      break;
  }
  // Hangul fillers, the combining grapheme joiner and the like; the emoji and text
  // presentation selectors only choose how the character before them looks.
  if (c == 0xFE0E || c == 0xFE0F) return false;
  return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

}  // namespace

NameCheck check_name(std::string_view raw) {
  std::vector<UChar32> chars;
  const auto* s = reinterpret_cast<const std::uint8_t*>(raw.data());
  const auto len = static_cast<std::int32_t>(raw.size());
  if (raw.size() > 4096) return {{}, "userName must have 1 to " + std::to_string(kMaxNameChars) + " characters."};
  for (std::int32_t i = 0; i < len;) {
    UChar32 c = 0;
    U8_NEXT(s, i, len, c);
    if (c < 0) return {{}, "userName must be valid UTF-8."};
    chars.push_back(c);
  }
  std::size_t begin = 0, end = chars.size();
  // Spaces at either end go; a control character (a newline, a tab) is refused wherever it is.
  auto space = [](UChar32 c) { return u_isUWhiteSpace(c) && u_charType(c) != U_CONTROL_CHAR; };
  while (begin < end && space(chars[begin])) ++begin;
  while (end > begin && space(chars[end - 1])) --end;
  if (end - begin < 1 || end - begin > static_cast<std::size_t>(kMaxNameChars))
    return {{}, "userName must have 1 to " + std::to_string(kMaxNameChars) + " characters."};
  icu::UnicodeString kept;
  for (std::size_t i = begin; i < end; ++i) {
    const UChar32 c = chars[i];
    if (hidden_or_control(c) || (c != ' ' && u_isUWhiteSpace(c)))
      return {{}, "userName may not contain control, direction-changing, invisible or unusual space characters."};
    kept.append(c);
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  NameCheck out;
  if (U_SUCCESS(status)) {
    const icu::UnicodeString composed = nfc->normalize(kept, status);
    if (U_SUCCESS(status)) kept = composed;
  }
  kept.toUTF8String(out.name);
  return out;
}

std::string name_key(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())));
  std::string out;
  if (U_FAILURE(status)) {
    text.toUTF8String(out);
    return out;
  }
  fold->normalize(text, status).toUTF8String(out);
  return out;
}

}  // namespace varnelo::server
