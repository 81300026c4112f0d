#pragma once
// One property of a component as layout files name it: a name and the member it sets. Light on
// purpose, so that a component's header can list its fields beside them without the loader:
//
//   static constexpr auto layout_fields() {
//     return std::tuple{engine::layout::field("_name", &LanguageListItem::_name)};
//   }
#include <string_view>
#include <tuple>

namespace engine::layout {

template <class C, class M>
struct Field {
  std::string_view name;
  M C::*member;
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view name, M C::*member) {
  return {name, member};
}

}  // namespace engine::layout
