/*
 * One constant table ties each tier to its wire string and ring colour, and the lookups scan it
 * from the top, by tier or by text. A colour asked for by text goes from text to tier to colour.
 */
#include "session/member_type.hpp"

#include <array>

namespace Varnelo::Utils {
namespace {

struct Row {
  MemberType type;
  std::string_view wire;
  engine::Color color;
};

// A tier without a row has no wire string and is drawn grey. The first two rows repeat the value
// of kGrey, so text that falls back to Free looks the same as absent text.
constexpr std::array<Row, 8> kRows{{
    {MemberType::Free, "FREE", {0.533f, 0.533f, 0.533f, 1}},
    {MemberType::NoTier, "NOTIER", {0.533f, 0.533f, 0.533f, 1}},
    {MemberType::Entry, "ENTRY", {0.627f, 0.529f, 0.671f, 1}},
    {MemberType::Bronze, "BRONZE", {0.588f, 0.455f, 0.392f, 1}},
    {MemberType::Silver, "SILVER", {0.718f, 0.737f, 0.796f, 1}},
    {MemberType::Gold, "GOLD", {0.91f, 0.855f, 0.643f, 1}},
    {MemberType::Platinum, "PLATINUM", {0.541f, 0.588f, 0.694f, 1}},
    {MemberType::Diamond, "DIAMOND", {0.553f, 0.671f, 0.678f, 1}},
}};

}  // namespace

std::optional<std::string_view> MemberTypeDataMapping::GetString(MemberType type) {
  for (const Row& row : kRows)
    if (row.type == type) return row.wire;
  return std::nullopt;
}

MemberType MemberTypeDataMapping::GetEnum(std::string_view text) {
  for (const Row& row : kRows)
    if (row.wire == text) return row.type;
  return MemberType::Free;
}

engine::Color MemberTypeDataMapping::GetColor(MemberType type) {
  for (const Row& row : kRows)
    if (row.type == type) return row.color;
  return kGrey;
}

engine::Color MemberTypeDataMapping::GetColor(const std::optional<std::string_view>& text) {
  if (!text || text->empty()) return kGrey;
  // GetEnum gives a tier for any text: "GOLD" finds the Gold colour, while "gold" becomes Free and
  // so grey.
  return GetColor(GetEnum(*text));
}

}  // namespace Varnelo::Utils
