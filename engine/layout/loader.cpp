// Reading layout files, expanding templates and building node trees from them.
#include <algorithm>
#include <charconv>
#include <map>

#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "engine/layout/files.hpp"
#include "engine/layout/layout.hpp"
#include "engine/widgets/graphic.hpp"

namespace engine::layout {

namespace {

using detail::find_template;
using detail::LayoutFile;
using detail::load;
using detail::store;
using detail::Store;
using detail::TemplateRef;

// Turns a layout description into live nodes in three stages: expand merges templates into a
// node's own keys, build creates nodes and components from the result, and finish binds references
// and switches the tree on. All entry points go through make, which runs one Builder per call and
// returns an Instance even on failure. The Builder is also the Context that property setters use
// to read values, report errors and queue references. Problems gather in the state shared with the
// Instance, and building goes on past most of them. Refresh uses the same path on a scratch node
// to try changed files before they are kept.
std::string file_label(std::string_view name) { return std::string(name) + ".json"; }

// The whole string has to be "$" and an identifier: "$title" is a parameter, while "$5" and "cost
// $x" stay plain text. The casts are needed because the character tests are undefined for negative
// char values.
bool is_param_name(const std::string& s) {
  if (s.size() < 2 || s[0] != '$') return false;
  if (!(std::isalpha(static_cast<unsigned char>(s[1])) || s[1] == '_')) return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Replaces every "$name" string by its parameter's value; the names without a value go to `unknown`.
void substitute(Json& value, const Json& values, std::vector<std::string>& unknown) {
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    if (!is_param_name(s)) return;
    // The whole JSON value is copied in, so "$size" can become a number, an array or an object.
    // What was put in is not searched again. The reference s is dead once value is assigned.
    if (auto it = values.find(s.substr(1)); it != values.end()) value = *it;
    else if (std::find(unknown.begin(), unknown.end(), s) == unknown.end()) unknown.push_back(s);
  } else if (value.is_object()) {
    for (auto& [key, member] : value.items()) substitute(member, values, unknown);
    // A member left naming an unknown parameter is dropped (its error is the parameter's), so
    // the property keeps its default instead of failing a second time.
    for (auto it = value.begin(); it != value.end();) {
      if (it->is_string() && is_param_name(it->get_ref<const std::string&>())) it = value.erase(it);
      else ++it;
    }
  } else if (value.is_array()) {
    // An unknown name in an array is left where it is; erasing it would shift the elements after
    // it.
    for (auto& element : value) substitute(element, values, unknown);
  }
}

// Serves both to recognise rectangle keys and to clear a template's rectangle in expand. A new key
// has to be added here and read in apply_rect, else it is either refused or accepted without
// effect.
constexpr std::array kRectKeys{"anchor", "anchors", "pivot", "place", "stretch", "pos", "size", "rotation", "scale"};
constexpr std::array kFlagKeys{"active", "opacity", "blocks_raycasts", "clips_children", "sort_order"};

bool is_rect_key(std::string_view k) { return std::find(kRectKeys.begin(), kRectKeys.end(), k) != kRectKeys.end(); }
bool is_flag_key(std::string_view k) { return std::find(kFlagKeys.begin(), kFlagKeys.end(), k) != kFlagKeys.end(); }

// A node still to build: its description, the file whose templates it sees, and the templates
// it lies inside (a template used again inside itself is a cycle).
struct Pending {
  // Owned, because a template body has parameter values written into it while the cached document
  // must stay unchanged.
  Json node;
  // Holding the file keeps its templates reachable even if the cache forgets it during the build.
  std::shared_ptr<const LayoutFile> scope;
  // Entries read "file:template", so templates of the same name in two files are not taken for a
  // cycle.
  std::vector<std::string> inside;
};

// A node with its templates applied.
struct Expanded {
  Json keys = Json::object();  // name, rectangle, flags
  // The template's components come first, then the node's own, in the order they will be created.
  std::vector<Json> components;
  // Left unexpanded, each with its own scope: children from a template see that template's file,
  // the node's own children see the file that wrote them.
  std::vector<Pending> children;
};

// ---------------------------------------------------------------- building

struct Reference {
  Node* from = nullptr;
  std::string from_path;
  // Kept as text until the whole tree exists, since the target may be built later than the node
  // that names it.
  std::string target;
  // Returns "" when the target was accepted, otherwise the reason, to which bind_references
  // appends the target path.
  std::function<std::string(Node*)> bind;
};

// Good for one tree. The first node it builds becomes the root, and the references and active
// flags collected on the way are settled in finish.
class Builder final : public Context {
 public:
  Builder(std::shared_ptr<Instance::State> state, const Options& options)
      : state_(std::move(state)), options_(options) {}

  void error(std::string why) override { fail(path_, why); }

  // Logs and records but does not stop anything; each caller decides whether to skip a value, a
  // node or the rest.
  void fail(const std::string& path, const std::string& why) {
    std::string line = state_->file + ": " + (path.empty() ? "" : path + ": ") + why;
    Console::error("layout: " + line);
    state_->errors.push_back(std::move(line));
  }

  // ---- values

  std::optional<Json> role(const std::string& text, float& factor) {
    std::string name = text.substr(1);
    factor = 1;
    // "@gap*1.5" is cut at its last star into the name "gap" and the factor 1.5. Without a star
    // the factor stays 1.
    if (auto star = name.rfind('*'); star != std::string::npos) {
      const std::string number = name.substr(star + 1);
      float f = 0;
      auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), f);
      // The number must take up everything after the star, so "@gap*" and "@gap*2x" are both
      // refused.
      if (ec != std::errc() || end != number.data() + number.size() || number.empty()) {
        error("bad role \"" + text + "\" (a role, or a role*number)");
        return std::nullopt;
      }
      factor = f;
      name.resize(star);
    }
    std::optional<Json> value;
    // With no resolver set, every role is reported as unknown.
    if (store().roles) value = store().roles(name);
    if (!value) error("unknown role @" + name);
    return value;
  }

  // One term of a number: "@role", "@role*k" or a plain number.
  bool term(const std::string& text, float& out) {
    if (text.starts_with('@')) {
      float factor = 1;
      auto r = role(text, factor);
      if (!r) return false;
      if (!r->is_number()) {
        error("role " + text + " is not a number");
        return false;
      }
      // With a role "gap" of 8, "@gap*1.5" gives 12.
      out = r->get<float>() * factor;
      return true;
    }
    // Parsing ignores the locale and must consume the whole term. Spaces are not skipped, so a sum
    // has to be written without them.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) return true;
    error("bad number \"" + text + "\"");
    return false;
  }

  // Writes out only on success, so a caller's default survives a bad value. A string counts as a
  // number only when it starts with a single "@"; "12" in quotes is an error.
  bool number(const Json& v, float& out) override {
    if (v.is_number()) {
      out = v.get<float>();
      return true;
    }
    if (v.is_string() && v.get_ref<const std::string&>().starts_with('@') &&
        !v.get_ref<const std::string&>().starts_with("@@")) {
      // A sum of terms, left to right as the builders' float arithmetic: "@a+@b*3-40".
      const std::string& text = v.get_ref<const std::string&>();
      float sum = 0;
      std::size_t start = 0;
      char sign = '+';
      // The pass at i == size closes the last term. With a = 10 and b = 4, "@a+@b*3-40" is cut
      // into "@a", "@b*3" and "40", giving 10 + 12 - 40 = -18. A trailing sign leaves an empty
      // term, which term() reports.
      for (std::size_t i = 1; i <= text.size(); ++i) {
        const bool end = i == text.size();
        // A sign after "*" belongs to the factor, after the "e" of a plain number to its exponent.
        const bool exponent = text[start] != '@' && (text[i - 1] == 'e' || text[i - 1] == 'E');
        // "@size-4" is still split although its role ends in "e", because the exponent rule
        // applies only to terms that do not start with "@". A role name therefore cannot contain
        // "+" or "-".
        const bool op = !end && (text[i] == '+' || text[i] == '-') && !exponent && text[i - 1] != '*';
        if (!end && !op) continue;
        float t = 0;
        if (!term(text.substr(start, i - start), t)) return false;
        sum = sign == '+' ? sum + t : sum - t;
        if (!end) sign = text[i];
        start = i + 1;
      }
      out = sum;
      return true;
    }
    error("expected a number, got " + v.dump());
    return false;
  }

  // A literal has to be a JSON integer, so 2.0 is refused.
  bool integer(const Json& v, long long& out) override {
    if (v.is_number_integer()) {
      out = v.get<long long>();
      return true;
    }
    float f = 0;
    if (v.is_string() && number(v, f)) {
      // The fraction is cut off, not rounded: a sum of 4.5 becomes 4.
      out = static_cast<long long>(f);
      return true;
    }
    // For a string, number() has already reported the problem; a second message here would repeat
    // it.
    if (!v.is_string()) error("expected a whole number, got " + v.dump());
    return false;
  }

  bool boolean(const Json& v, bool& out) override {
    if (!v.is_boolean()) {
      error("expected true or false, got " + v.dump());
      return false;
    }
    out = v.get<bool>();
    return true;
  }

  bool string(const Json& v, std::string& out) override {
    if (!v.is_string()) {
      error("expected a string, got " + v.dump());
      return false;
    }
    const std::string& s = v.get_ref<const std::string&>();
    // A doubled "@" stands for a literal one: "@@home" becomes "@home" and no role is looked up.
    if (s.starts_with("@@")) {
      out = s.substr(1);
      return true;
    }
    if (!s.starts_with('@')) {
      out = s;
      return true;
    }
    float factor = 1;
    auto r = role(s, factor);
    if (!r) return false;
    if (!r->is_string()) {
      error("role " + s + " is not a text");
      return false;
    }
    out = r->get<std::string>();
    return true;
  }

  // Writes out only when every pair has parsed. "#FF8000" gives 1, 128/255 (about 0.502) and 0,
  // and alpha keeps its initial 1 because the loop ends after three pairs.
  static bool parse_hex(const std::string& text, Color& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
      int value = 0;
      auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
      // Both characters of the pair must be consumed; "1G" stops after the first and fails.
      if (ec != std::errc() || end != text.data() + i + 2) return false;
      channels[k] = static_cast<float>(value) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
  }

  bool color(const Json& v, Color& out) override {
    if (v.is_string()) {
      const std::string& s = v.get_ref<const std::string&>();
      if (s.starts_with('#')) {
        if (parse_hex(s, out)) return true;
        error("bad colour \"" + s + "\" (#RRGGBB or #RRGGBBAA)");
        return false;
      }
      if (s.starts_with('@')) {
        float factor = 1;
        auto r = role(s, factor);
        if (!r) return false;
        Color c;
        // The empty branch is deliberate: parse_hex has already filled c as part of the condition.
        if (r->is_string() && parse_hex(r->get<std::string>(), c)) {
        } else if (r->is_array() && (r->size() == 3 || r->size() == 4) &&
                   std::all_of(r->begin(), r->end(), [](const Json& e) { return e.is_number(); })) {
          c = {(*r)[0].get<float>(), (*r)[1].get<float>(), (*r)[2].get<float>(), r->size() == 4 ? (*r)[3].get<float>() : 1.0f};
        } else {
          error("role " + s + " is not a colour");
          return false;
        }
        // A factor on a colour scales its alpha alone: "@primary*0.5" keeps the hue and halves the
        // opacity.
        c.a *= factor;
        out = c;
        return true;
      }
    }
    error("expected a colour (\"#RRGGBB\", \"#RRGGBBAA\" or \"@role\"), got " + v.dump());
    return false;
  }

  bool vec2(const Json& v, Vec2& out) override {
    if (!v.is_array() || v.size() != 2) {
      error("expected [x, y], got " + v.dump());
      return false;
    }
    // Read into a local first, so a bad second element does not leave out half changed. Each
    // element may be a role or a sum.
    Vec2 r;
    if (!number(v[0], r.x) || !number(v[1], r.y)) return false;
    out = r;
    return true;
  }

  void reference(const Json& value, std::function<std::string(Node*)> bind) override {
    // An explicit null leaves the reference unset without an error.
    if (value.is_null()) return;
    if (!value.is_string()) {
      error("expected a node path, got " + value.dump());
      return;
    }
    // The path is copied because path_ moves on with the build, while the error may be reported
    // only in finish.
    references_.push_back({current_, path_, value.get<std::string>(), std::move(bind)});
  }

  void bind_text(Text* text, const std::string& key) override {
    // Recorded even when no binder is set, so that checks can list the keys without a localization
    // layer.
    state_->text_keys.push_back(key);
    if (options_.bind_text) options_.bind_text(text, key);
  }

  // ---- nodes

  // Applies "use" (and the templates it uses) to a node description.
  Expanded expand(Pending p, const std::string& where) {
    // Applies the template first, through a recursive call that resolves any template it uses in
    // turn, and then lays the node's own keys over the result. After a template error the node's
    // own keys are still read.
    Expanded out;
    Json& node = p.node;
    if (!node.is_object()) {
      fail(where, "a node is a JSON object, got " + node.dump());
      return out;
    }
    // A copy, so that only the template's side of the tree gets the new entry. The node's own
    // children keep p.inside: they were written outside the template and may use it again.
    std::vector<std::string> inside = p.inside;
    if (auto use = node.find("use"); use != node.end()) {
      if (!use->is_string()) {
        fail(where, "\"use\" names a template, got " + use->dump());
      } else {
        const std::string name = use->get<std::string>();
        TemplateRef t = find_template(p.scope, name);
        const std::string id = t.file ? t.file->name + ":" + name : name;
        if (!t.node) {
          fail(where, "no template \"" + name + "\"");
        } else if (std::find(inside.begin(), inside.end(), id) != inside.end()) {
          std::string chain;
          for (const std::string& s : inside) chain += s.substr(s.find(':') + 1) + " -> ";
          fail(where, "template cycle: " + chain + name);
        } else {
          // Copied because the cached document is shared by every use of the template.
          Json body = *t.node;
          Json values = Json::object();
          // The declared defaults are the starting values. "params" is then taken out of the body,
          // as the recursive call would report it as misplaced.
          if (auto params = body.find("params"); params != body.end()) {
            if (params->is_object()) values = *params;
            else fail(where, "\"params\" of template \"" + name + "\" must be an object");
            body.erase("params");
          }
          if (auto with = node.find("with"); with != node.end()) {
            if (!with->is_object()) {
              fail(where, "\"with\" must be an object of parameters");
            } else {
              for (auto& [k, v] : with->items()) {
                // Only declared parameters can be set, so a misspelt name is reported instead of
                // being silently ignored.
                if (!values.contains(k)) fail(where, "template \"" + name + "\" has no parameter \"" + k + "\"");
                else values[k] = v;
              }
            }
          }
          std::vector<std::string> unknown;
          // Done before the recursive call, so parameters also reach the "use" and "with" of nodes
          // inside the template.
          substitute(body, values, unknown);
          for (const std::string& u : unknown) fail(where, "template \"" + name + "\" uses " + u + ", which is not one of its params");
          // A template without a name of its own gets the name it is declared under; the using
          // node's "name" still replaces it below.
          if (!body.contains("name")) body["name"] = name;
          inside.push_back(id);
          // The body is expanded in the scope of the file that declares it, so a kit template
          // finds its helpers in the kit and not in the file using it.
          out = expand({std::move(body), t.file, inside}, where);
        }
      }
    } else if (node.contains("with")) {
      fail(where, "\"with\" without \"use\"");
    }
    // The node's own keys over the template's.
    const bool own_rect = std::any_of(node.items().begin(), node.items().end(),
                                      [](const auto& kv) { return is_rect_key(kv.key()); });
    // One rectangle key on the node discards the template's whole rectangle. If the template has
    // "stretch" and "pos" and the node gives only "size", just "size" is applied; mixing the two
    // would combine keys meant for different anchors. Flags, in contrast, are replaced one by one.
    if (own_rect)
      for (const char* k : kRectKeys) out.keys.erase(k);
    for (auto& [key, value] : node.items()) {
      if (key == "use" || key == "with") continue;
      if (key == "name" || is_rect_key(key) || is_flag_key(key)) {
        out.keys[key] = value;
      } else if (key == "components") {
        if (!value.is_array()) {
          fail(where, "\"components\" must be an array");
          continue;
        }
        for (auto& c : value) out.components.push_back(c);
      } else if (key == "children") {
        if (!value.is_array()) {
          fail(where, "\"children\" must be an array");
          continue;
        }
        // The scope and chain of the node's own file go along, not those of the template it uses.
        for (auto& c : value) out.children.push_back({c, p.scope, p.inside});
      } else if (key == "params") {
        fail(where, "\"params\" belongs on a template's root");
      } else {
        fail(where, "unknown key \"" + key + "\"");
      }
    }
    return out;
  }

  static std::string join(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
  }

  // Builds a node already expanded, under `parent`.
  // With no parent the node becomes a root of the current scene.
  Node* build(Node* parent, Expanded& e, const std::string& name, const std::string& path) {
    Node* n = parent ? parent->add_child(name) : scene_root_of_->create_node(name);
    if (!root_) {
      root_ = n;
      // Built inactive: components wake once their references are bound, as in a loaded scene.
      n->set_active(false);
    }
    // Building recurses through build_children, and error() and reference() rely on current_ and
    // path_ to tell whose property is being read. The outer node's values are therefore put back
    // at the end.
    Node* const saved_node = current_;
    const std::string saved_path = path_;
    current_ = n;
    path_ = path;
    apply_rect(*n, e.keys);
    apply_flags(*n, e.keys);
    for (const Json& c : e.components) add_component(*n, c);
    build_children(n, e.children, path);
    current_ = saved_node;
    path_ = saved_path;
    return n;
  }

  void build_children(Node* n, std::vector<Pending>& children, const std::string& path) {
    // Maps each name to the 1-based position of the first child that has it, for the message about
    // duplicates.
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < children.size(); ++i) {
      Pending& child = children[i];
      // Stands in for the name in errors until it is known: the name may come from the template,
      // and expand can fail before that. An unnamed third child is reported as "child 3".
      std::string hint = "child " + std::to_string(i + 1);
      if (child.node.is_object())
        if (auto it = child.node.find("name"); it != child.node.end() && it->is_string()) hint = it->get<std::string>();
      Expanded e = expand(std::move(child), join(path, hint));
      auto name_it = e.keys.find("name");
      if (name_it == e.keys.end() || !name_it->is_string() || name_it->get_ref<const std::string&>().empty()) {
        fail(join(path, hint), "a node needs a \"name\"");
        // Only this child and what lies below it are skipped; its siblings are still built.
        continue;
      }
      const std::string name = name_it->get<std::string>();
      // Paths find nodes by name, so a second child of the same name could not be told apart. The
      // first one stays.
      if (auto [it, fresh] = seen.emplace(name, i + 1); !fresh) {
        fail(path, "two children named \"" + name + "\" (children " + std::to_string(it->second) + " and " +
                       std::to_string(i + 1) + ")");
        continue;
      }
      build(n, e, name, join(path, name));
    }
  }

  // Keys are applied in the order written here, whatever their order in the file: the anchor
  // preset first, so that "anchors" and "pivot" can override it, and position and size after
  // "place" and "stretch".
  void apply_rect(Node& n, const Json& keys) {
    auto get = [&](const char* key) -> const Json* {
      auto it = keys.find(key);
      return it == keys.end() ? nullptr : &*it;
    };
    auto numbers = [&](const Json& v, std::size_t count, float* out, const char* what) {
      if (!v.is_array() || v.size() != count) {
        error(std::string("\"") + what + "\" takes " + std::to_string(count) + " numbers, got " + v.dump());
        return false;
      }
      // May leave out partly filled on failure, which is why each caller uses the numbers only
      // after a true result.
      for (std::size_t i = 0; i < count; ++i)
        if (!number(v[i], out[i])) return false;
      return true;
    };
    if (const Json* v = get("anchor")) apply_preset(n, *v);
    float f[4] = {0, 0, 0, 0};
    if (const Json* v = get("anchors"); v && numbers(*v, 4, f, "anchors")) n.set_anchors({f[0], f[1]}, {f[2], f[3]});
    if (const Json* v = get("pivot"); v && numbers(*v, 2, f, "pivot")) n.set_pivot({f[0], f[1]});
    if (const Json* v = get("place"); v && numbers(*v, 4, f, "place")) n.place({f[0], f[1]}, {f[2], f[3]});
    if (const Json* v = get("stretch")) {
      if (v->is_boolean()) {
        // "stretch": false is accepted and changes nothing.
        if (v->get<bool>()) n.stretch();
      } else if (numbers(*v, 4, f, "stretch")) {
        n.stretch(f[0], f[1], f[2], f[3]);
      }
    }
    if (const Json* v = get("pos"); v && numbers(*v, 2, f, "pos")) n.set_anchored_position({f[0], f[1]});
    if (const Json* v = get("size"); v && numbers(*v, 2, f, "size")) n.set_size_delta({f[0], f[1]});
    if (const Json* v = get("rotation"); v && number(*v, f[0])) n.set_rotation(f[0]);
    if (const Json* v = get("scale")) {
      // A pair scales the axes separately, a single number both alike.
      if (v->is_array()) {
        if (numbers(*v, 2, f, "scale")) n.set_scale(Vec2{f[0], f[1]});
      } else if (number(*v, f[0])) {
        n.set_scale(f[0]);
      }
    }
  }

  void apply_preset(Node& n, const Json& v) {
    struct Preset {
      const char* name;
      Vec2 min, max, pivot;
    };
    // For the point presets the anchors and the pivot coincide: "top_left" is (0, 1) for all
    // three, as y grows upwards. "stretch" spans the parent from (0, 0) to (1, 1) with a centred
    // pivot.
    static constexpr Preset presets[] = {
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, {"center", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}},
        {"top", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}},              {"bottom", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}},
        {"left", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}},            {"right", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}},
        {"top_left", {0, 1}, {0, 1}, {0, 1}},                 {"top_right", {1, 1}, {1, 1}, {1, 1}},
        {"bottom_left", {0, 0}, {0, 0}, {0, 0}},              {"bottom_right", {1, 0}, {1, 0}, {1, 0}},
        {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}},
    };
    if (v.is_string())
      for (const Preset& p : presets)
        if (v.get_ref<const std::string&>() == p.name) {
          n.set_anchors(p.min, p.max);
          n.set_pivot(p.pivot);
          return;
        }
    error("unknown anchor " + v.dump() +
          " (centre, top, bottom, left, right, top_left, top_right, bottom_left, bottom_right, stretch)");
  }

  void apply_flags(Node& n, const Json& keys) {
    bool b = false;
    float f = 0;
    long long i = 0;
    // Only noted here and applied in finish, once the references are bound. The weak pointer
    // allows for a node that is gone by then.
    if (auto it = keys.find("active"); it != keys.end() && boolean(*it, b)) actives_.push_back({n.weak(), b});
    if (auto it = keys.find("opacity"); it != keys.end() && number(*it, f)) n.set_group_opacity(f);
    if (auto it = keys.find("blocks_raycasts"); it != keys.end() && boolean(*it, b)) n.set_blocks_raycasts(b);
    if (auto it = keys.find("clips_children"); it != keys.end() && boolean(*it, b)) n.set_clips_children(b);
    if (auto it = keys.find("sort_order"); it != keys.end() && integer(*it, i)) n.set_sort_order(static_cast<int>(i));
  }

  void add_component(Node& n, const Json& c) {
    if (!c.is_object()) {
      error("a component is an object with a \"type\", got " + c.dump());
      return;
    }
    auto type_it = c.find("type");
    if (type_it == c.end() || !type_it->is_string()) {
      error("a component needs a \"type\"");
      return;
    }
    const std::string type_name = type_it->get<std::string>();
    const Registry::Type* type = Registry::Global().find(type_name);
    if (!type) {
      error("unknown component type \"" + type_name + "\"");
      return;
    }
    // Created before its properties are read, so a bad property leaves the component in place with
    // its default for that one.
    Component* component = type->create(n);
    for (auto& [key, value] : c.items()) {
      if (key == "type") continue;
      auto prop = type->properties.find(key);
      if (prop == type->properties.end()) {
        error("unknown property \"" + key + "\" of " + type_name);
        continue;
      }
      // A setter that returns false may have reported the reason through the Context already. The
      // general message is added only when the error count has not moved.
      const std::size_t before = state_->errors.size();
      if (!prop->second(*component, value, *this) && state_->errors.size() == before)
        error("bad value for " + type_name + "." + key);
    }
  }

  // ---- after the tree

  static std::string path_in(Node* root, Node* n) {
    // Collected from the node upwards with the root included, then joined in reverse, so the
    // result starts with the root's name.
    std::vector<std::string> names;
    for (Node* at = n; at; at = at->parent()) {
      names.push_back(at->name());
      if (at == root) break;
    }
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) out = join(out, *it);
    return out;
  }

  // "/" (or "") the root; "." the declaring node, "./X" its child, "../X" its sibling; else from the root.
  static Node* resolve(Node* root, Node* from, const std::string& path) {
    if (path.empty() || path == "/") return root;
    if (path[0] == '/') return root->find(path.substr(1));
    if (path == "." || path.starts_with("./") || path == ".." || path.starts_with("../")) {
      Node* at = from;
      std::string_view rest = path;
      while (!rest.empty() && at) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part == "." || part.empty()) continue;
        if (part == "..") {
          // Climbing above the root gives nullptr, so a relative path cannot reach nodes outside
          // the tree being built.
          at = at == root ? nullptr : at->parent();
          continue;
        }
        // Each part is looked up among direct children. From Root/Row, "../Label" goes up to Root
        // and then to its child Label; a missing part ends the loop with nullptr.
        at = at->find_child(part);
      }
      return at;
    }
    return root->find(path);
  }

  void bind_references() {
    for (Reference& r : references_) {
      Node* target = resolve(root_, r.from, r.target);
      if (!target) {
        fail(r.from_path, "no such node " + r.target);
        // A failed reference stays unbound and the others are still tried.
        continue;
      }
      if (std::string why = r.bind(target); !why.empty()) {
        fail(r.from_path, why + r.target);
        continue;
      }
      // Only references that were bound are listed, so the list can be compared with the errors.
      state_->references.emplace_back(r.from_path, path_in(root_, target));
    }
    references_.clear();
  }

  // Must run after the whole tree is built. References are bound first, then the descendants get
  // their flags while the root is still inactive, and the root comes last.
  void finish() {
    if (!root_) return;
    bind_references();
    bool root_active = true;
    for (auto& [weak, active] : actives_) {
      auto n = weak.lock();
      if (!n) continue;
      // The root's own flag is held back, since setting it inside the loop could wake the tree
      // before later entries are applied. Without an "active" key it ends up active.
      if (n.get() == root_) root_active = active;
      else n->set_active(active);
    }
    root_->set_active(root_active);
  }

  Node* root() const { return root_; }
  Engine* scene_root_of_ = nullptr;  // builds the root as a scene root of this engine

 private:
  std::shared_ptr<Instance::State> state_;
  // A copy, so the Builder does not depend on how long the caller's options live.
  Options options_;
  Node* root_ = nullptr;
  Node* current_ = nullptr;
  std::string path_;
  std::vector<Reference> references_;
  std::vector<std::pair<std::weak_ptr<Node>, bool>> actives_;
};

// Callers give either a parent or an engine. Failures come back as errors in the Instance, whose
// root is then null if nothing was built.
Instance make(Engine* engine, Node* parent, std::string_view file_name, std::optional<std::string_view> templ,
              const Options& options, const Json& with) {
  auto state = std::make_shared<Instance::State>();
  state->file = file_label(file_name);
  Builder b(state, options);
  b.scene_root_of_ = engine;
  if (!parent && !engine) {
    b.fail("", "no parent node to build under");
    return Instance(state);
  }
  try {
    std::shared_ptr<const LayoutFile> file = load(file_name);
    if (!file->error.empty()) {
      b.fail("", file->error);
      return Instance(state);
    }
    Pending root;
    root.scope = file;
    if (templ) {
      root.node = Json::object();
      // A template is spawned by expanding a made-up node that just uses it, so parameters,
      // defaults and cycles are handled as they are inside a file.
      root.node["use"] = std::string(*templ);
      if (!with.is_null()) root.node["with"] = with;
    } else {
      if (file->name == "kit") {
        b.fail("", "the kit holds templates only; spawn one of them");
        return Instance(state);
      }
      // Copied before it is changed, as the cached document is shared. "templates" has to go
      // because expand would report it as an unknown key.
      root.node = file->doc;
      root.node.erase("templates");
      // Outside a template there are no parameters to name.
      std::vector<std::string> unknown;
      substitute(root.node, Json::object(), unknown);
      for (const std::string& u : unknown) b.fail("", u + " outside a template");
    }
    // Checked ahead of expand, which would go on to a second error about the missing name.
    if (templ && !find_template(file, *templ).node) {
      b.fail(std::string(*templ), "no template \"" + std::string(*templ) + "\"");
      return Instance(state);
    }
    std::string hint = templ ? std::string(*templ) : "";
    if (auto it = root.node.find("name"); it != root.node.end() && it->is_string()) hint = it->get<std::string>();
    Expanded e = b.expand(std::move(root), hint);
    auto name_it = e.keys.find("name");
    if (name_it == e.keys.end() || !name_it->is_string() || name_it->get_ref<const std::string&>().empty()) {
      b.fail(hint, "the root node needs a \"name\"");
      return Instance(state);
    }
    const std::string name = name_it->get<std::string>();
    b.build(parent, e, name, name);
    // Held weakly: the scene owns the nodes, and an Instance does not keep them alive.
    state->root = b.root()->weak();
    b.finish();
  } catch (const std::exception& ex) {
    b.fail("", std::string("unexpected: ") + ex.what());
    // Whatever was built before the exception is still bound and given its active state, instead
    // of staying inactive.
    if (b.root()) b.finish();
  }
  return Instance(state);
}

}  // namespace

// ---------------------------------------------------------------- Instance

Instance::Instance() : state_(std::make_shared<State>()) {}

// The raw pointer stays good only as long as the scene keeps the node; once the root is destroyed
// this returns nullptr.
Node* Instance::root() const { return state_->root.lock().get(); }

void Instance::missing(std::string_view path, const std::string& why) const {
  Node* r = root();
  if (path.starts_with('/')) path.remove_prefix(1);
  std::string where = r ? r->name() : std::string();
  if (!path.empty()) where += (where.empty() ? "" : "/") + std::string(path);
  std::string line = state_->file + ": " + where + ": " + why;
  Console::error("layout: " + line);
  // The state is shared, so a failed lookup makes ok() false on every copy of this Instance.
  state_->errors.push_back(std::move(line));
}

Node* Instance::node(std::string_view path) const {
  Node* r = root();
  if (!r) {
    missing(path, "nothing was built");
    return nullptr;
  }
  if (path.empty() || path == "/") return r;
  // A leading slash is optional here: "/List/Row" and "List/Row" name the same node below the
  // root.
  if (path.starts_with('/')) path.remove_prefix(1);
  if (Node* n = r->find(path)) return n;
  missing(path, "no such node");
  return nullptr;
}

Instance Instantiate(Node* parent, std::string_view file, const Options& options) {
  return make(nullptr, parent, file, std::nullopt, options, Json());
}

Instance Instantiate(Engine& engine, std::string_view file, const Options& options) {
  return make(&engine, nullptr, file, std::nullopt, options, Json());
}

Instance Spawn(Node* parent, std::string_view file, std::string_view templ, const Options& options, const Json& with) {
  return make(nullptr, parent, file, templ, options, with);
}

Instance Spawn(Engine& engine, std::string_view file, std::string_view templ, const Options& options, const Json& with) {
  return make(&engine, nullptr, file, templ, options, with);
}

bool Refresh(Engine& engine, const std::vector<std::string>& files, std::vector<std::string>& errors) {
  Store& s = store();
  std::map<std::string, std::shared_ptr<const LayoutFile>> before;
  for (const std::string& name : files)
    if (auto it = s.cache.find(name); it != s.cache.end()) {
      // The old entries are held here while the cache is emptied of them, so that the builds below
      // read the new texts and a failure can bring the old ones back.
      before.emplace(name, it->second);
      s.cache.erase(it);
    }
  // Every file read so far is built again with the new texts (a kit template is used by all).
  std::vector<std::string> check;
  // Names are copied out first because the builds below load files and so change the cache.
  for (const auto& [name, file] : s.cache) check.push_back(name);
  for (const std::string& name : files)
    if (std::find(check.begin(), check.end(), name) == check.end()) check.push_back(name);
  Node* scratch = engine.create_node("LayoutCheck");
  // Inactive, so the trial trees under it do not come alive in the running scene.
  scratch->set_active(false);
  // The caller's list may already hold errors; only those added from here on decide the result.
  const std::size_t had = errors.size();
  for (const std::string& name : check) {
    // The kit has no tree of its own, and make refuses to instantiate it, so only its templates
    // are tried.
    if (name != "kit") {
      Instance i = Instantiate(scratch, name);
      errors.insert(errors.end(), i.errors().begin(), i.errors().end());
    }
    for (const std::string& templ : TemplateNames(name)) {
      Instance i = Spawn(scratch, name, templ);
      errors.insert(errors.end(), i.errors().begin(), i.errors().end());
    }
  }
  scratch->destroy();
  if (errors.size() == had) return true;
  // The screen stays as it was, and so do the rows it makes from now on.
  // The broken texts' times are kept, so that they are looked at again only once they change.
  for (auto& [name, file] : before) {
    // Cached files are const and may be in use elsewhere, so the new time goes on a copy: old
    // contents with the failed file's time, which ChangedFiles then sees as unchanged.
    auto kept = std::make_shared<LayoutFile>(*file);
    if (auto it = s.cache.find(name); it != s.cache.end()) kept->mtime = it->second->mtime;
    s.cache.insert_or_assign(name, std::move(kept));
  }
  return false;
}


std::string TypeName(std::type_index type) { return Registry::Global().name_of(type); }

Component* FindGraphicFor(Node* node) { return node ? find_graphic(*node) : nullptr; }

// Built on the first call, so types can be registered from other static initialisers whatever
// order they run in.
Registry& Registry::Global() {
  static Registry r;
  return r;
}

}  // namespace engine::layout
