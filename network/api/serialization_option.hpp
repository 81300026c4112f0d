#pragma once
// What the REST client takes from its options: the body's content type and the identity whose
// values go into the request headers, plus the reader for answers.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/json/my_serializer.hpp"
#include "session/user_identifier.hpp"

namespace Varnelo::Network {

class ISerializationOption {
 public:
  virtual ~ISerializationOption() = default;
  virtual std::string_view ContentType() const = 0;
  virtual const Utils::UserIdentifier& UserIdentifier() const = 0;
};

class JsonSerializationOption final : public ISerializationOption {
 public:
  explicit JsonSerializationOption(Utils::UserIdentifier userIdentifier)
      : _userIdentifier(std::move(userIdentifier)) {}

  std::string_view ContentType() const override { return "application/json"; }
  const Utils::UserIdentifier& UserIdentifier() const override { return _userIdentifier; }

  template <class T>
  std::optional<T> Deserialize(std::string_view text) const {
    return MySerializer::Deserialize<T>(text);
  }
  template <class T>
  std::optional<T> Deserialize(std::string_view text, std::string& error) const {
    return MySerializer::Deserialize<T>(text, error);
  }

 private:
  Utils::UserIdentifier _userIdentifier;
};

}  // namespace Varnelo::Network
