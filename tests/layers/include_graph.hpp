#pragma once
// Reads which top folder includes which, from the #include lines of a source tree, and judges
// the result against the written order of the layers.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace test_support {

struct IncludeEdge {
  std::string file;  // relative to the root, e.g. "session/x.cpp"
  int line = 0;
  std::string from, to;  // top folders
};

// Every include of one top folder by another. Only folders that exist under root count as
// targets, so system and library headers are left out; folders in `skip` are not read.
std::vector<IncludeEdge> ReadIncludes(const std::filesystem::path& root, const std::set<std::string>& skip);

// Folders that hold sources but have no place in the order.
std::vector<std::string> UnplacedFolders(const std::filesystem::path& root, const std::set<std::string>& skip,
                                         const std::vector<std::string>& order);

// Includes that point up the order (or into a folder with no place in it).
std::vector<IncludeEdge> UpwardIncludes(const std::vector<IncludeEdge>& edges, const std::vector<std::string>& order);

// A loop of folders that include each other, first folder repeated at the end; empty when none.
std::vector<std::string> FolderCycle(const std::vector<IncludeEdge>& edges);

std::string Describe(const IncludeEdge& edge);

}  // namespace test_support
