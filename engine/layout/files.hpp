#pragma once
// Inside the loader: the layout files as read and cached, and the templates they declare.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/layout/layout.hpp"

namespace engine::layout::detail {

struct LayoutFile {
  std::string name;  // without ".json"
  std::filesystem::path path;
  Json doc;           // the file, "//" members removed
  std::string error;  // why it could not be read ("" when doc is good)
  std::filesystem::file_time_type mtime = std::filesystem::file_time_type::min();  // as read, to see it change
};

struct Store {
  std::filesystem::path folder;
  std::map<std::string, std::string, std::less<>> texts;
  std::map<std::string, std::shared_ptr<const LayoutFile>, std::less<>> cache;
  RoleResolver roles;
};

Store& store();
// The file by name, read and parsed on first use.
std::shared_ptr<const LayoutFile> load(std::string_view name);

// A template of `scope`'s file, else of the kit.
struct TemplateRef {
  const Json* node = nullptr;
  std::shared_ptr<const LayoutFile> file;
};
TemplateRef find_template(const std::shared_ptr<const LayoutFile>& scope, std::string_view name);

}  // namespace engine::layout::detail
