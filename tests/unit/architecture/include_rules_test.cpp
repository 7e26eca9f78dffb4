// The layer check the build runs: the table of docs/architecture.md read as written, and
// every include of a tree, quoted or angled, held against it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layer_check/layer_rules.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = TACBOARD_SOURCE_DIR;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(IncludeRules, ThisTreeKeepsTheLayerTable) {
  for (const std::string& problem : layers::LayerProblems(kSource)) ADD_FAILURE() << problem;
}

TEST(IncludeRules, TheTableReadsAsWritten) {
  // A few rows the check relies on, so that a table it cannot read does not pass.
  const auto table = layers::ReadLayerTable(ReadText(kSource / "docs/architecture.md"));
  ASSERT_TRUE(table.contains("records"));
  EXPECT_TRUE(table.at("records").allowed.empty());
  ASSERT_TRUE(table.contains("board"));
  EXPECT_EQ(table.at("board").allowed, (std::set<std::string>{"ftn", "records"}));
  ASSERT_TRUE(table.contains("door"));
  EXPECT_TRUE(layers::AllowedFolders(table, "door").contains("records"));
  EXPECT_FALSE(layers::AllowedFolders(table, "door").contains("host"));
  EXPECT_FALSE(layers::AllowedFolders(table, "host").contains("door"));
  EXPECT_TRUE(table.at("tests").anything);
  ASSERT_TRUE(table.contains("layer_check"));
  EXPECT_TRUE(table.at("layer_check").allowed.empty());
}

// A small tree: the layer table and a few sources, by path.
const char* const kTable =
    "# Layers\n\n"
    "| folder | holds | may include |\n"
    "|---|---|---|\n"
    "| `low/` | the bottom | the standard library |\n"
    "| `mid/` | the middle | `low/` |\n"
    "| `top/` | a program | `mid/` and below |\n"
    "| `side/` | a program | `mid/` |\n"
    "| `tests/` | tests | anything |\n"
    "\nText after the table: `top/` may include `side/`.\n";

struct TreeCase {
  const char* name;
  std::map<std::string, std::string> files;
  std::vector<std::string> problems;
};

void PrintTo(const TreeCase& tree, std::ostream* out) {
  *out << tree.name;
}

class LayerCheckOnATree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(LayerCheckOnATree, FindsEachWrongIncludeAndNoOther) {
  const testing::TempDir dir;
  testing::WriteFileBytes("README.md", "no table here\n");
  fs::create_directory("docs");
  testing::WriteFileBytes("docs/architecture.md", kTable);
  // Build trees and a hidden folder are no part of the sources.
  fs::create_directories("build-x/low");
  testing::WriteFileBytes("build-x/low/made.cpp", "#include \"top/t.h\"\n");
  fs::create_directories("out/CMakeFiles");
  testing::WriteFileBytes("out/CMakeCache.txt", "");
  testing::WriteFileBytes("out/CMakeFiles/id.cpp", "#include \"top/t.h\"\n");
  fs::create_directories(".hidden");
  testing::WriteFileBytes(".hidden/x.cpp", "#include \"top/t.h\"\n");
  for (const auto& [path, text] : GetParam().files) {
    fs::create_directories(fs::path(path).parent_path());
    testing::WriteFileBytes(path, text);
  }
  EXPECT_EQ(layers::LayerProblems(dir.path()), GetParam().problems);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerCheckOnATree,
    ::testing::Values(
        TreeCase{"IncludesThatPointDown",
                 {{"low/l.h", "#pragma once\n#include <string>\n#include <sys/stat.h>\n"},
                  {"mid/m.h", "#include \"low/l.h\"\n#include \"m2.h\"\n"},
                  {"mid/deep/m.cpp", "#  include   <low/l.h>\n#include \"mid/m.h\"\n"},
                  {"top/t.cpp", "#include \"mid/m.h\"\n#include <low/l.h>\n"},
                  {"tests/t_test.cpp", "#include \"top/t.h\"\n#include <gtest/gtest.h>\n"}},
                 {}},
        TreeCase{"QuotedIncludeUpward",
                 {{"low/l.h", "#pragma once\n#include \"mid/m.h\"\n"}, {"mid/m.h", ""}},
                 {"low/l.h:2 includes mid/, which low/ may not"}},
        TreeCase{"AngledIncludeUpward",
                 {{"low/l.cpp", "#include <string>\n\n#include <top/t.h>\n"}, {"top/t.h", ""}},
                 {"low/l.cpp:3 includes top/, which low/ may not"}},
        TreeCase{"NeighbourOnTheSameFloor",
                 {{"top/t.cpp", "#include \"side/s.h\"\n"}, {"side/s.h", ""}},
                 {"top/t.cpp:1 includes side/, which top/ may not"}},
        TreeCase{"BelowOnlyWhereTheRowSaysSo",
                 {{"side/s.cpp", "#include \"mid/m.h\"\n#include \"low/l.h\"\n"},
                  {"mid/m.h", ""},
                  {"low/l.h", ""}},
                 {"side/s.cpp:2 includes low/, which side/ may not"}},
        TreeCase{
            "ATestTreeIncludedFromALibrary",
            {{"mid/deep/m.cpp", "#include \"tests/support/x.h\"\n"}, {"tests/support/x.h", ""}},
            {"mid/deep/m.cpp:1 includes tests/, which mid/ may not"}},
        TreeCase{"AFolderWithoutARow",
                 {{"extra/e.cpp", "#include \"top/t.h\"\n"}, {"notes/readme.txt", "text\n"}},
                 {"extra/ holds sources but has no row in the layer table"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(IncludeRules, ATreeWithoutTheTableFails) {
  const testing::TempDir dir;
  fs::create_directories("docs");
  testing::WriteFileBytes("docs/architecture.md", "# Layers\n\nNo table.\n");
  EXPECT_EQ(layers::LayerProblems(dir.path()),
            std::vector<std::string>{"docs/architecture.md holds no layer table"});
}

}  // namespace
}  // namespace tac
