/*
 * Holds the project's own source tree to its layer order, then tries the helpers on small trees in
 * a temporary folder and on edge lists made by hand. The first test takes the order and the root
 * from macros set by the build, reads the edges once and passes the same list to each check on
 * includes. The other tests spell out their own short orders, so they do not depend on the real
 * tree.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "layers/include_graph.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace test_support {
namespace {

// The client's layers as the build declares them (lowest first), then the server, which only
// the programs may reach, then the programs.
std::vector<std::string> TreeOrder() {
  // The position in this list is a folder's rank, so the order of the push_back calls matters:
  // server ranks above the names from the macro, and app above server.
  std::vector<std::string> order;
  std::stringstream layers(VARNELO_LAYER_ORDER);
  for (std::string name; std::getline(layers, name, ',');) order.push_back(name);
  order.push_back("server");
  order.push_back("app");
  return order;
}

std::set<std::string> NotLayers(const fs::path& root) {
  std::set<std::string> skip{"tests", "bench", "fuzz", "cmake", "scripts", "assets"};
  for (const auto& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("build")) skip.insert(name);  // build folders inside the tree
  }
  return skip;
}

std::string List(const std::vector<IncludeEdge>& edges) {
  std::string out;
  for (const IncludeEdge& e : edges) out += "  " + Describe(e) + "\n";
  return out;
}

TEST(Layering, EveryFolderIncludesOnlyFoldersBelowIt) {
  const fs::path root = VARNELO_SOURCE_DIR;
  const std::vector<std::string> order = TreeOrder();
  const std::vector<IncludeEdge> edges = ReadIncludes(root, NotLayers(root));
  // An empty list would satisfy the checks on upward includes and loops, so a wrong root has to
  // stop the test here.
  ASSERT_FALSE(edges.empty()) << "no includes read under " << root;

  EXPECT_EQ(UnplacedFolders(root, NotLayers(root), order), std::vector<std::string>{})
      << "give each new folder its varnelo_layer call (CONTRIBUTING.md)";
  const std::vector<IncludeEdge> up = UpwardIncludes(edges, order);
  EXPECT_TRUE(up.empty()) << "includes against the order " << ::testing::PrintToString(order) << ":\n" << List(up);
  // A loop also shows up as an upward include; this check adds the folders it runs through.
  EXPECT_EQ(FolderCycle(edges), std::vector<std::string>{});
  for (const IncludeEdge& e : edges) {
    // The server shares no code with the client.
    EXPECT_NE(e.from, "server") << Describe(e);
  }
}

struct Tree {
  TempFolder folder{"varnelo-layers"};
  void Write(const std::string& file, const std::string& text) {
    // An ofstream does not create missing folders, so the parents come first.
    fs::create_directories((folder.path() / file).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before a test reads the tree.
    std::ofstream(folder.path() / file) << text;
  }
};

TEST(Layering, AnIncludeUpTheOrderIsReportedWithItsPlace) {
  Tree tree;
  tree.Write("low/a.hpp", "#pragma once\n");
  tree.Write("mid/b.hpp", "#include \"low/a.hpp\"\n");
  tree.Write("high/c.cpp", "#include \"mid/b.hpp\"\n  #  include \"low/a.hpp\"\n");
  tree.Write("low/bad.cpp",
             "#include \"low/a.hpp\"\n"
             "// #include \"high/c.hpp\"\n"       // a comment
             "#include <high/c.hpp>\n"            // not the tree's form
             "#include \"nowhere/x.hpp\"\n"       // no such folder: a library's header
             "#include \"high/c.hpp\"  // up\n");  // the one
  const auto edges = ReadIncludes(tree.folder.path(), {});
  // The four are mid to low, high to mid, high to low and low to high; the include of low/a.hpp in
  // low/bad.cpp stays within its folder and does not count. With the order reversed, the first
  // three point up and the last one down.
  EXPECT_EQ(edges.size(), 4u) << List(edges);
  const auto up = UpwardIncludes(edges, {"low", "mid", "high"});
  ASSERT_EQ(up.size(), 1u) << List(up);
  // The line number is 5 because the comment, the angle-bracket include and the unknown folder
  // above it are counted though they give no edge.
  EXPECT_EQ(Describe(up[0]), "low/bad.cpp:5 includes high/");
  // The same tree in another order breaks other arrows.
  EXPECT_EQ(UpwardIncludes(edges, {"high", "mid", "low"}).size(), 3u);
}

TEST(Layering, FoldersIncludingEachOtherFormALoop) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> includes;  // folder, folder it includes
    std::vector<std::string> cycle;
  };
  // In the last case d leads into the loop without being part of it, so it must not appear in the
  // expected path. The paths start at a because FolderCycle tries the folders in sorted order.
  const std::vector<Case> cases = {
      {"downward only", {{"b", "a"}, {"c", "b"}, {"c", "a"}}, {}},
      {"each other", {{"a", "b"}, {"b", "a"}}, {"a", "b", "a"}},
      {"round three", {{"a", "b"}, {"b", "c"}, {"c", "a"}, {"d", "a"}}, {"a", "b", "c", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<IncludeEdge> edges;
    for (const auto& [from, to] : c.includes) edges.push_back({from + "/x.cpp", 1, from, to});
    EXPECT_EQ(FolderCycle(edges), c.cycle);
    // Any loop has at least one arrow up whatever the order.
    if (!c.cycle.empty()) {
      // From a to b to a, the step from a to b goes from rank 0 to rank 1 and is the upward one.
      EXPECT_FALSE(UpwardIncludes(edges, {"a", "b", "c", "d"}).empty());
    }
  }
}

TEST(Layering, AFolderWithSourcesButNoPlaceIsReported) {
  Tree tree;
  tree.Write("low/a.cpp", "\n");
  tree.Write("fresh/new_screen.cpp", "#include \"low/a.hpp\"\n");
  tree.Write("pictures/readme.txt", "no sources here\n");
  // low has its place and pictures holds only a text file, which leaves fresh.
  EXPECT_EQ(UnplacedFolders(tree.folder.path(), {}, {"low"}), std::vector<std::string>{"fresh"});
  // A folder in the skip set is not reported even though it holds sources.
  EXPECT_EQ(UnplacedFolders(tree.folder.path(), {"fresh"}, {"low"}), std::vector<std::string>{});
  // Its includes have no place either.
  EXPECT_EQ(UpwardIncludes(ReadIncludes(tree.folder.path(), {}), {"low"}).size(), 1u);
}

}  // namespace
}  // namespace test_support
