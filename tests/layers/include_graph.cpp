/*
 * Turns the `#include` lines of a source tree into edges between top folders and answers questions
 * about those edges. ReadIncludes does the file reading and gives one edge per matching line;
 * UpwardIncludes and FolderCycle work on that list alone, so a test can also hand them edges made
 * by hand. UnplacedFolders walks the tree by itself, because a folder whose files include no other
 * top folder leaves no edge that starts there.
 */
#include "layers/include_graph.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>

namespace fs = std::filesystem;

namespace test_support {
namespace {

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".hpp" || ext == ".h" || ext == ".cc";
}

std::size_t SkipBlanks(const std::string& s, std::size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i;
}

// The folder of a quoted include at the start of the line ("session" for
// #include "session/x.hpp"); none for anything else, a commented-out include too.
std::optional<std::string> IncludedFolder(const std::string& line) {
  std::size_t i = SkipBlanks(line, 0);
  if (i >= line.size() || line[i] != '#') return std::nullopt;
  i = SkipBlanks(line, i + 1);
  // compare cuts the length to what is left, so a line ending early is just unequal. It would
  // throw for a start past the end, but i is at most line.size() here.
  if (line.compare(i, 7, "include") != 0) return std::nullopt;
  i = SkipBlanks(line, i + 7);
  if (i >= line.size() || line[i] != '"') return std::nullopt;
  // The slash has to come before the closing quote: in `#include "x.hpp" // a/b` the first slash
  // stands after it, so the line names no folder.
  const std::size_t slash = line.find('/', i + 1), close = line.find('"', i + 1);
  if (slash == std::string::npos || close == std::string::npos || slash > close) return std::nullopt;
  return line.substr(i + 1, slash - i - 1);
}

}  // namespace

std::vector<IncludeEdge> ReadIncludes(const fs::path& root, const std::set<std::string>& skip) {
  // Collected in full before a file is read, skipped folders too: an include of a skipped folder
  // from a folder that is read still gives an edge.
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.is_directory()) folders.insert(entry.path().filename().string());

  std::vector<IncludeEdge> edges;
  for (const std::string& folder : folders) {
    if (skip.count(folder) || folder.starts_with(".")) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      const fs::path relative = fs::relative(entry.path(), root);
      std::ifstream in(entry.path());
      std::string text;
      int number = 0;
      while (std::getline(in, text)) {
        // Counted for every line, include or not, so the first line of a file is 1.
        ++number;
        const std::optional<std::string> to = IncludedFolder(text);
        // Dropping includes within one folder also keeps single-folder loops out of FolderCycle.
        if (!to || *to == folder || !folders.count(*to)) continue;
        edges.push_back({relative.string(), number, folder, *to});
      }
    }
  }
  return edges;
}

std::vector<std::string> UnplacedFolders(const fs::path& root, const std::set<std::string>& skip,
                                         const std::vector<std::string>& order) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || skip.count(name) || name.starts_with(".")) continue;
    if (std::find(order.begin(), order.end(), name) != order.end()) continue;
    // any_of stops at the first source file, at whatever depth it lies.
    const bool hasSources = std::any_of(fs::recursive_directory_iterator(entry.path()), fs::recursive_directory_iterator(),
                                        [](const fs::directory_entry& e) { return e.is_regular_file() && IsSource(e.path()); });
    if (hasSources) out.push_back(name);
  }
  // Directory iteration has no fixed order; sorting lets callers compare the result with a written
  // list.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<IncludeEdge> UpwardIncludes(const std::vector<IncludeEdge>& edges, const std::vector<std::string>& order) {
  auto rank = [&](const std::string& folder) {
    const auto it = std::find(order.begin(), order.end(), folder);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
  };
  std::vector<IncludeEdge> out;
  for (const IncludeEdge& e : edges) {
    const int from = rank(e.from), to = rank(e.to);
    // With the order low, mid, high, an include from low to high has ranks 0 and 2 and is
    // reported, while high to low has 2 and 0 and passes.
    if (from < 0 || to < 0 || to > from) out.push_back(e);
  }
  return out;
}

std::vector<std::string> FolderCycle(const std::vector<IncludeEdge>& edges) {
  std::map<std::string, std::set<std::string>> next;
  for (const IncludeEdge& e : edges) next[e.from].insert(e.to);
  std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
  std::vector<std::string> path, cycle;
  // Depth-first walk in which path holds the chain of folders from the start node to the current
  // one. Meeting a folder that is still on the path closes a loop; one that is done has led to
  // none and is not walked again.
  std::function<bool(const std::string&)> visit = [&](const std::string& node) {
    state[node] = 1;
    path.push_back(node);
    // next[node] adds an empty entry for a folder that is only ever a target, while the loop below
    // is going through next. That works because inserting into a std::map leaves its iterators and
    // references valid.
    for (const std::string& to : next[node]) {
      if (state[to] == 1) {
        // Cuts off the way into the loop: with the path a, b, c and to being b, the cycle is b, c,
        // b.
        cycle.assign(std::find(path.begin(), path.end(), to), path.end());
        cycle.push_back(to);
        return true;
      }
      if (state[to] == 0 && visit(to)) return true;
    }
    path.pop_back();
    state[node] = 2;
    return false;
  };
  for (const auto& [node, _] : next)
    if (state[node] == 0 && visit(node)) return cycle;
  return {};
}

std::string Describe(const IncludeEdge& edge) {
  return edge.file + ":" + std::to_string(edge.line) + " includes " + edge.to + "/";
}

}  // namespace test_support
