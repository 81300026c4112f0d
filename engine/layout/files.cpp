// The layout files: found in the assets' ui/layouts (or a folder set), read once and cached,
// given as text by tests, and looked at again when they change.
#include "engine/layout/files.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/platform/asset_folder.hpp"

namespace engine::layout {

namespace detail {

// Keeps the parsed layout files in one store shared by the whole program, together with the given
// texts, the folder and the role resolver. A load looks in the cache first, then among the given
// texts, then in the folder, and caches the result even when it is an error. Template lookup goes
// through load, trying the asking file before the kit. The setters drop the cached entries they
// make stale, so a change shows at the next load; documents already handed out stay alive through
// their shared pointers.
Store& store() {
  static Store s;
  return s;
}

// Until a folder is set, the assets' ui/layouts.
const std::filesystem::path& folder() {
  // The default is stored only once an asset folder is known; until then the folder stays empty
  // and the next call tries again.
  Store& s = store();
  if (s.folder.empty())
    if (const auto assets = AssetFolder(); !assets.empty()) s.folder = assets / "ui" / "layouts";
  return s.folder;
}

// Works in place and at any depth. "//" is erased before the descent, so the builder does not meet
// it as an unknown key or property.
void strip_comments(Json& value) {
  if (value.is_object()) {
    value.erase("//");
    for (auto& [key, member] : value.items()) strip_comments(member);
  } else if (value.is_array()) {
    for (auto& element : value) strip_comments(element);
  }
}

// A failed file is cached like a good one, so the same error comes back without another read until
// the entry is forgotten. Callers must look at error before using doc.
std::shared_ptr<const LayoutFile> load(std::string_view name) {
  Store& s = store();
  if (auto it = s.cache.find(name); it != s.cache.end()) return it->second;
  auto file = std::make_shared<LayoutFile>();
  file->name = std::string(name);
  std::string text;
  // A given text wins over the folder and leaves path empty, which is how ChangedFiles knows to
  // skip it.
  if (auto it = s.texts.find(name); it != s.texts.end()) {
    text = it->second;
  } else {
    file->path = folder() / (file->name + ".json");
    std::error_code ec;
    // The time is taken before the contents: a write between the two steps leaves an older time
    // here, and ChangedFiles then reports the file.
    file->mtime = std::filesystem::last_write_time(file->path, ec);
    std::ifstream in(file->path, std::ios::binary);
    if (!in) {
      file->error = "cannot read " + file->path.string();
    } else {
      std::ostringstream buffer;
      buffer << in.rdbuf();
      text = buffer.str();
    }
  }
  if (file->error.empty()) {
    try {
      file->doc = Json::parse(text);
      strip_comments(file->doc);
      if (!file->doc.is_object()) file->error = "a layout file is one JSON object";
      else if (auto t = file->doc.find("templates"); t != file->doc.end() && !t->is_object())
        file->error = "\"templates\" must be an object of templates by name";
    } catch (const Json::exception& e) {
      // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." without the tag.
      std::string what = e.what();
      if (auto close = what.find("] "); what.rfind("[json.", 0) == 0 && close != std::string::npos)
        what = what.substr(close + 2);
      file->error = what;
      file->doc = Json();
    }
  }
  s.cache.insert_or_assign(file->name, file);
  return file;
}

// A file's own template hides the kit's of the same name. The result also carries the file that
// declares it, which keeps node valid after the cache drops that file and becomes the scope for
// templates used inside.
TemplateRef find_template(const std::shared_ptr<const LayoutFile>& scope, std::string_view name) {
  auto look = [&](const std::shared_ptr<const LayoutFile>& f) -> TemplateRef {
    if (!f || !f->error.empty()) return {};
    auto t = f->doc.find("templates");
    if (t == f->doc.end()) return {};
    auto it = t->find(std::string(name));
    if (it == t->end() || !it->is_object()) return {};
    return {&*it, f};
  };
  if (TemplateRef r = look(scope); r.node) return r;
  // The kit has just been searched, so there is nowhere further to look.
  if (scope && scope->name == "kit") return {};
  return look(load("kit"));
}

}  // namespace detail

using detail::find_template;
using detail::load;
using detail::store;
using detail::Store;
using detail::TemplateRef;

void SetFolder(std::filesystem::path folder) {
  // Compared before the move below. Given texts survive a change of folder; only their parsed
  // copies go.
  if (store().folder != folder) store().cache.clear();
  store().folder = std::move(folder);
}

const std::filesystem::path& Folder() { return detail::folder(); }

void SetText(std::string_view file, std::string text) {
  Store& s = store();
  if (text.empty()) s.texts.erase(std::string(file));
  else s.texts.insert_or_assign(std::string(file), std::move(text));
  // Without this a copy parsed earlier would still be found in the cache, ahead of the new text.
  Forget(file);
}

void ClearCache() { store().cache.clear(); }

void Forget(std::string_view file) {
  if (auto it = store().cache.find(file); it != store().cache.end()) store().cache.erase(it);
}

std::vector<std::pair<std::string, std::filesystem::path>> LoadedFiles() {
  std::vector<std::pair<std::string, std::filesystem::path>> out;
  for (const auto& [name, file] : store().cache) out.emplace_back(name, file->path);
  return out;
}

std::vector<std::string> TemplateNames(std::string_view file) {
  std::vector<std::string> out;
  auto f = load(file);
  if (!f->error.empty()) return out;
  if (auto t = f->doc.find("templates"); t != f->doc.end())
    for (auto& [name, body] : t->items()) out.push_back(name);
  return out;
}

// Null means no such template, while an empty object means a template without parameters.
Json TemplateParams(std::string_view file, std::string_view templ) {
  TemplateRef t = find_template(load(file), templ);
  if (!t.node) return Json();
  auto p = t.node->find("params");
  return p != t.node->end() && p->is_object() ? *p : Json::object();
}

std::vector<std::string> ChangedFiles() {
  std::vector<std::string> out;
  for (const auto& [name, file] : store().cache) {
    if (file->path.empty()) continue;
    std::error_code ec;
    // Any difference counts, so a file put back with an older time is reported too. It stays
    // listed until it is loaded again.
    const auto now = std::filesystem::last_write_time(file->path, ec);
    // A file that cannot be read has the earliest time, both when it was read and now.
    if (now != file->mtime) out.push_back(name);
  }
  return out;
}

// Roles are asked for while a tree is built, so a new resolver affects later builds and not nodes
// that already exist.
void SetRoleResolver(RoleResolver resolver) { store().roles = std::move(resolver); }

}  // namespace engine::layout
