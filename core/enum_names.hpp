#pragma once
// Names of enumeration values from one table per enumeration, so that a value added to an
// enumeration without a name shows the table's fallback instead of garbage.
#include <array>
#include <cstddef>
#include <string_view>

namespace Varnelo::Core {

template <class E>
struct EnumName {
  E value;
  std::string_view name;
};

// The name of value in table, or fallback when the table does not have it.
template <class E, std::size_t N>
constexpr std::string_view NameOf(const std::array<EnumName<E>, N>& table, E value, std::string_view fallback = {}) {
  for (const EnumName<E>& entry : table)
    if (entry.value == value) return entry.name;
  return fallback;
}

}  // namespace Varnelo::Core
