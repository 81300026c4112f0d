#pragma once
// The envelope of every REST answer, also sent with error statuses.
#include <string>
#include <tuple>

#include "core/json/my_serializer.hpp"

namespace Varnelo::Network {

template <class T>
struct APIResponse {
  std::string message;
  bool success = false;
  T data{};
  bool display = false;

  static constexpr auto fields() {
    return std::tuple{field("message", &APIResponse::message), field("success", &APIResponse::success),
                      field("data", &APIResponse::data), field("display", &APIResponse::display)};
  }
  friend bool operator==(const APIResponse&, const APIResponse&) = default;
};

}  // namespace Varnelo::Network
