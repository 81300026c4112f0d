#pragma once
// Membership tiers, their wire strings and the colour of the player's avatar ring.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/math.hpp"

namespace Varnelo::Utils {

enum class MemberType : std::int32_t {
  Free = 0,
  NoTier = 1,
  Entry = 2,
  Bronze = 3,
  Silver = 4,
  Gold = 5,
  Platinum = 6,
  Diamond = 7,
};

struct MemberTypeDataMapping {
  // Absent text and unknown tiers are drawn in this grey.
  static constexpr engine::Color kGrey{0.533f, 0.533f, 0.533f, 1.0f};

  // The wire string; none for a value outside the table.
  static std::optional<std::string_view> GetString(MemberType type);
  // The first tier whose wire string equals the text exactly (case matters); Free when none does.
  static MemberType GetEnum(std::string_view text);
  // Grey for absent or empty text, else the colour of GetEnum(text), so an unknown tier is grey.
  static engine::Color GetColor(const std::optional<std::string_view>& text);
  static engine::Color GetColor(MemberType type);
};

}  // namespace Varnelo::Utils
