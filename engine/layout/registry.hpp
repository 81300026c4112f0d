#pragma once
// The component types a layout file may name, each with a factory and its property table.
// Each layer registers its own types (engine/layout/engine_types.cpp for the engine's), so the
// engine still knows no game. A property's value is read by its C++ type (ValueReader); a field
// that points at a node or a component is a reference, bound by path once the tree exists.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/math.hpp"
#include "engine/node.hpp"
#include "engine/tween/ease.hpp"

namespace engine {
class Text;
}

namespace engine::layout {

using Json = nlohmann::ordered_json;

// What a property setter may ask of the instantiation that runs it. Every method that fails
// records an error at the current node (file and node path) and returns false.
class Context {
 public:
  virtual ~Context() = default;
  virtual void error(std::string why) = 0;
  // A JSON number, or a role "@name" / "@name*0.9" whose value is a number.
  virtual bool number(const Json& value, float& out) = 0;
  virtual bool integer(const Json& value, long long& out) = 0;
  virtual bool boolean(const Json& value, bool& out) = 0;
  // A JSON string; one starting with '@' is a role ("@icon.close"), "@@" a literal '@'.
  virtual bool string(const Json& value, std::string& out) = 0;
  // "#RRGGBB", "#RRGGBBAA", or a colour role "@primary" / "@shade*0.6" (opacity multiplied).
  virtual bool color(const Json& value, Color& out) = 0;
  virtual bool vec2(const Json& value, Vec2& out) = 0;
  // Binds `path` once the whole tree exists: `bind` gets the node there (never null) and returns
  // "" or why it does not fit. A JSON null leaves the reference alone.
  virtual void reference(const Json& value, std::function<std::string(Node* target)> bind) = 0;
  // Ties a text to a translation key through the instantiation's binder.
  virtual void bind_text(Text* text, const std::string& key) = 0;
};

// Enumerators by name, lower case ("upper_center"). Specialize for an enum a field uses:
//   template <> struct EnumNames<MyEnum> {
//     static constexpr std::array values{std::pair{std::string_view("a"), MyEnum::A}, ...};
//   };
template <class E>
struct EnumNames;

template <class T>
struct ValueReader;

template <>
struct ValueReader<float> {
  static bool read(const Json& v, float& out, Context& ctx) { return ctx.number(v, out); }
};
template <>
struct ValueReader<double> {
  static bool read(const Json& v, double& out, Context& ctx) {
    float f = 0;
    if (!ctx.number(v, f)) return false;
    out = f;
    return true;
  }
};
template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct ValueReader<I> {
  static bool read(const Json& v, I& out, Context& ctx) {
    long long n = 0;
    if (!ctx.integer(v, n)) return false;
    if (std::is_unsigned_v<I> && n < 0) {
      ctx.error("expected a number of zero or more, got " + v.dump());
      return false;
    }
    out = static_cast<I>(n);
    return true;
  }
};
template <>
struct ValueReader<bool> {
  static bool read(const Json& v, bool& out, Context& ctx) { return ctx.boolean(v, out); }
};
template <>
struct ValueReader<std::string> {
  static bool read(const Json& v, std::string& out, Context& ctx) { return ctx.string(v, out); }
};
template <>
struct ValueReader<Color> {
  static bool read(const Json& v, Color& out, Context& ctx) { return ctx.color(v, out); }
};
template <>
struct ValueReader<Vec2> {
  static bool read(const Json& v, Vec2& out, Context& ctx) { return ctx.vec2(v, out); }
};
template <class E>
  requires std::is_enum_v<E>
struct ValueReader<E> {
  static bool read(const Json& v, E& out, Context& ctx) {
    std::string name;
    if (!v.is_string()) {
      ctx.error("expected an enumerator name, got " + v.dump());
      return false;
    }
    name = v.get<std::string>();
    std::string known;
    for (const auto& [n, value] : EnumNames<E>::values) {
      if (n == name) {
        out = value;
        return true;
      }
      known += (known.empty() ? "" : ", ") + std::string(n);
    }
    ctx.error("unknown value \"" + name + "\" (one of " + known + ")");
    return false;
  }
};

// An easing by its Penner name in lower case with underscores ("out_back"), or as the tween
// table writes it ("OutBack").
bool ReadEase(const Json& v, Ease& out, Context& ctx);
template <>
struct ValueReader<Ease> {
  static bool read(const Json& v, Ease& out, Context& ctx) { return ReadEase(v, out, ctx); }
};

// A list: a JSON array, each element read as one value (a list of paths binds each element as a
// reference; an element that does not bind stays null).
template <class T, class A>
struct ValueReader<std::vector<T, A>> {
  static bool read(const Json& v, std::vector<T, A>& out, Context& ctx) {
    if (!v.is_array()) {
      ctx.error("expected a list, got " + v.dump());
      return false;
    }
    out.assign(v.size(), T{});
    bool ok = true;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if constexpr (std::is_pointer_v<T>) {
        // References keep the element's address until they are bound: the list is not resized again.
        ok = ValueReader<T>::read(v[i], out[i], ctx) && ok;
      } else {
        T value{};
        ok = ValueReader<T>::read(v[i], value, ctx) && ok;
        out[i] = std::move(value);
      }
    }
    return ok;
  }
};

// The registered name of a component type, for messages ("no Button on Body/JoinBTN").
std::string TypeName(std::type_index type);

// References: a node, or the first component of a type on the node at the path.
template <>
struct ValueReader<Node*> {
  static bool read(const Json& v, Node*& out, Context& ctx) {
    Node** slot = &out;
    ctx.reference(v, [slot](Node* target) {
      *slot = target;
      return std::string();
    });
    return true;
  }
};
// A plain component pointer (a button's target graphic) takes the node's graphic.
Component* FindGraphicFor(Node* node);
template <>
struct ValueReader<Component*> {
  static bool read(const Json& v, Component*& out, Context& ctx) {
    Component** slot = &out;
    ctx.reference(v, [slot](Node* target) {
      *slot = FindGraphicFor(target);
      return *slot ? std::string() : std::string("no graphic on ");
    });
    return true;
  }
};
template <class T>
  requires(requires { sizeof(T); } && std::is_base_of_v<Component, T> && !std::is_same_v<T, Component>)
struct ValueReader<T*> {
  static bool read(const Json& v, T*& out, Context& ctx) {
    T** slot = &out;
    ctx.reference(v, [slot](Node* target) {
      *slot = target->get_component<T>();
      return *slot ? std::string() : "no " + TypeName(typeid(T)) + " on ";
    });
    return true;
  }
};

class Registry {
 public:
  // (component, value, context): false after the context has recorded why.
  using Setter = std::function<bool(Component&, const Json&, Context&)>;
  struct Type {
    std::string name;
    std::type_index id{typeid(void)};
    std::function<Component*(Node&)> create;
    std::map<std::string, Setter, std::less<>> properties;
  };

  static Registry& Global();

  // Adds a type (or returns the one already there: registering twice is harmless).
  template <class T>
  Type& add_type(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    if (auto it = types_.find(name); it != types_.end()) return it->second;
    Type& t = types_[name];
    t.name = name;
    t.id = typeid(T);
    t.create = [](Node& n) -> Component* { return n.add_component<T>(); };
    names_.insert_or_assign(std::type_index(typeid(T)), name);
    return t;
  }

  template <class T, class C, class M>
  void add_field(std::string_view type_name, const Field<C, M>& f) {
    static_assert(std::is_base_of_v<C, T>, "a field of another class");
    static_assert(requires { &ValueReader<M>::read; },
                  "no layout reader for this field's type (a reference's target type must be complete here: "
                  "include its header)");
    Type* t = find_mutable(type_name);
    if (!t) return;
    M C::*member = f.member;
    // Read into the component itself: a reference keeps the member's address until it is bound.
    t->properties.insert_or_assign(std::string(f.name), [member](Component& c, const Json& v, Context& ctx) {
      return ValueReader<M>::read(v, static_cast<C&>(static_cast<T&>(c)).*member, ctx);
    });
  }

  // A property that is not a plain field. With V = void the setter takes the raw JSON:
  //   bool(T&, const Json&, Context&); otherwise the value is read as a V first: void(T&, V).
  template <class T, class V = void, class F>
  void add_property(std::string_view type_name, std::string name, F setter);

  // Gives a registered type the properties of a registered base class (a derived button takes
  // the button's colours); its own properties of the same name stay.
  void inherit(std::string_view type_name, std::string_view base_name) {
    Type* t = find_mutable(type_name);
    const Type* base = find(base_name);
    if (!t || !base || t == base) return;
    for (const auto& [name, setter] : base->properties) t->properties.emplace(name, setter);
  }

  const Type* find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
  }
  std::string name_of(std::type_index id) const {
    auto it = names_.find(id);
    return it == names_.end() ? std::string(id.name()) : it->second;
  }

 private:
  Type* find_mutable(std::string_view name) {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
  }
  std::map<std::string, Type, std::less<>> types_;
  std::map<std::type_index, std::string> names_;
};

namespace detail {
template <class T>
concept HasLayoutFields = requires { T::layout_fields(); };
}  // namespace detail

template <class T, class V, class F>
void Registry::add_property(std::string_view type_name, std::string name, F setter) {
  Type* t = find_mutable(type_name);
  if (!t) return;
  if constexpr (std::is_void_v<V>) {
    t->properties.insert_or_assign(std::move(name), [setter](Component& c, const Json& v, Context& ctx) -> bool {
      return setter(static_cast<T&>(c), v, ctx);
    });
  } else {
    static_assert(!std::is_pointer_v<V>, "a reference is a field, bound by path");
    t->properties.insert_or_assign(std::move(name), [setter](Component& c, const Json& v, Context& ctx) -> bool {
      V value{};
      if (!ValueReader<V>::read(v, value, ctx)) return false;
      setter(static_cast<T&>(c), std::move(value));
      return true;
    });
  }
}

// Registers T under `name` with the fields of its layout_fields() (none when it has no such
// member), or with the fields given.
template <class T, class Fields>
Registry::Type& Register(std::string name, const Fields& fields) {
  Registry& r = Registry::Global();
  Registry::Type& type = r.add_type<T>(name);
  std::apply([&](const auto&... f) { (r.add_field<T>(type.name, f), ...); }, fields);
  return type;
}
template <class T>
Registry::Type& Register(std::string name) {
  if constexpr (detail::HasLayoutFields<T>)
    return Register<T>(std::move(name), T::layout_fields());
  else
    return Register<T>(std::move(name), std::tuple{});
}

}  // namespace engine::layout
