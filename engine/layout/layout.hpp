#pragma once
// Screens as data: a layout file (assets/ui/layouts/NAME.json) is a tree of named nodes with
// their rectangles, components and properties; this loader builds it under a parent node, binds
// the references between components and nodes once the whole tree exists, and reports every
// problem as "file.json: Root/Node/Path: why" without throwing into the game. docs/layouts.md
// describes the format.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/layout/registry.hpp"

namespace engine {
class Engine;
class Node;
class Text;
}  // namespace engine

namespace engine::layout {

struct Options {
  // Called for every Text that names a translation key (the localization layer's binder).
  std::function<void(engine::Text*, const std::string& key)> bind_text;
};

// What one instantiation made; cheap to copy.
class Instance {
 public:
  Instance();
  Node* root() const;
  bool ok() const { return state_->errors.empty(); }
  const std::vector<std::string>& errors() const { return state_->errors; }
  // Relative to the root ("" or "/" is the root); logs an error and returns nullptr if missing.
  Node* node(std::string_view path) const;
  // The first T on the node at that path; logs an error and returns nullptr if missing.
  template <class T>
  T* get(std::string_view path) const {
    Node* n = node(path);
    if (!n) return nullptr;
    if (T* t = n->get_component<T>()) return t;
    missing(path, "no " + TypeName(typeid(T)));
    return nullptr;
  }
  // Every translation key bound, for the checks.
  const std::vector<std::string>& text_keys() const { return state_->text_keys; }
  // Every reference bound: (declaring node's path, target node's path), both from the root.
  const std::vector<std::pair<std::string, std::string>>& references() const { return state_->references; }
  const std::string& file() const { return state_->file; }

  struct State {
    std::string file;  // "language_panel.json"
    std::weak_ptr<Node> root;
    std::vector<std::string> errors;
    std::vector<std::string> text_keys;
    std::vector<std::pair<std::string, std::string>> references;
  };
  explicit Instance(std::shared_ptr<State> state) : state_(std::move(state)) {}

 private:
  void missing(std::string_view path, const std::string& why) const;
  std::shared_ptr<State> state_;
};

// Builds the file's root under `parent`. `file` is the name without ".json" ("language_panel").
Instance Instantiate(Node* parent, std::string_view file, const Options& options = {});
// Builds the file's root as a root of the current scene (a canvas or an overlay of its own).
Instance Instantiate(Engine& engine, std::string_view file, const Options& options = {});
// Builds one template (of that file, or of the kit) under `parent`: the rows made at run time.
Instance Spawn(Node* parent, std::string_view file, std::string_view templ, const Options& options = {},
               const Json& with = {});
// Builds one template as a root of the current scene.
Instance Spawn(Engine& engine, std::string_view file, std::string_view templ, const Options& options = {},
               const Json& with = {});

// ---- where files come from

// The folder that holds NAME.json and kit.json (the assets' ui/layouts).
void SetFolder(std::filesystem::path folder);
const std::filesystem::path& Folder();
// A file given as text instead of read from the folder (tests, tools); empty text forgets it.
void SetText(std::string_view file, std::string text);
// Forgets every file read, so the next use reads it again.
void ClearCache();
// Forgets one file (after it changed on disk).
void Forget(std::string_view file);
// The files read so far, by name, with the path each was read from ("" for given texts).
std::vector<std::pair<std::string, std::filesystem::path>> LoadedFiles();
// The names of the templates a file declares (not the kit's, unless the file is "kit").
std::vector<std::string> TemplateNames(std::string_view file);
// Declared parameters of a template with their defaults (null when there is no such template).
Json TemplateParams(std::string_view file, std::string_view templ);

// The files read from the folder whose modification time has changed since (or that went away).
std::vector<std::string> ChangedFiles();
// Reads `files` afresh and builds every file read so far, and each of its templates, into a
// scratch root that is destroyed at once. True when all built without errors: the new texts are
// in use from now on. Otherwise the texts read before stay in use and `errors` says why.
bool Refresh(Engine& engine, const std::vector<std::string>& files, std::vector<std::string>& errors);

// ---- roles

// Answers style roles by name ("primary", "body_size", "icon.close"): a number, a string, or a
// colour as [r, g, b, a] (0-1) or "#RRGGBB[AA]". nullopt means no such role.
using RoleResolver = std::function<std::optional<Json>(std::string_view)>;
void SetRoleResolver(RoleResolver resolver);

// Registers the engine's own component types (engine_types.cpp); registering twice is harmless.
void RegisterEngineTypes();

}  // namespace engine::layout
