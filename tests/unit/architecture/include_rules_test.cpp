// Includes point down only: every #include "folder/..." of a library's sources names a
// folder its row of the layer table in docs/architecture.md allows. The table is the
// rule: a folder missing from it, or an include it does not allow, fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tac {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = TACBOARD_SOURCE_DIR;

struct Row {
  std::set<std::string> allowed;  // folders named in "may include"
  bool below = false;             // "... and below": what those folders may include too
  bool anything = false;
};

std::set<std::string> FoldersIn(const std::string& cell) {
  std::set<std::string> folders;
  static const std::regex folder("`([a-z_]+)/`");
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), folder);
       it != std::sregex_iterator(); ++it) {
    folders.insert((*it)[1]);
  }
  return folders;
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  std::string cell;
  std::getline(in, cell, '|');  // before the first bar
  while (std::getline(in, cell, '|')) cells.push_back(cell);
  return cells;
}

// The rows of the table headed "| folder | holds | may include |".
std::map<std::string, Row> LayerTable(const std::string& markdown) {
  std::map<std::string, Row> table;
  std::istringstream in(markdown);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.starts_with("| folder | holds | may include |")) {
      inside = true;
      continue;
    }
    if (!inside || line.starts_with("|---")) continue;
    if (!line.starts_with("|")) break;
    std::vector<std::string> cells = Cells(line);
    if (cells.size() < 3) continue;
    Row row;
    row.allowed = FoldersIn(cells[2]);
    row.below = cells[2].find("and below") != std::string::npos;
    row.anything = cells[2].find("anything") != std::string::npos;
    for (const std::string& folder : FoldersIn(cells[0])) table[folder] = row;
  }
  return table;
}

// What `folder` may include: itself, its row's folders, and for "and below" everything
// those may include in turn.
std::set<std::string> Allowed(const std::map<std::string, Row>& table, const std::string& folder) {
  std::set<std::string> allowed = {folder};
  std::vector<std::string> todo(table.at(folder).allowed.begin(), table.at(folder).allowed.end());
  const bool below = table.at(folder).below;
  while (!todo.empty()) {
    std::string next = todo.back();
    todo.pop_back();
    if (!allowed.insert(next).second || !below || !table.contains(next)) continue;
    for (const std::string& more : table.at(next).allowed) todo.push_back(more);
  }
  return allowed;
}

bool IsSource(const fs::path& path) {
  return path.extension() == ".cpp" || path.extension() == ".h";
}

// The top folders of the tree that hold sources (build trees and hidden ones aside).
std::set<std::string> SourceFolders() {
  std::set<std::string> folders;
  for (const fs::directory_entry& top : fs::directory_iterator(kSource)) {
    const std::string name = top.path().filename().string();
    if (!top.is_directory() || name.starts_with(".") || name.starts_with("build")) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
      if (entry.is_regular_file() && IsSource(entry.path())) {
        folders.insert(name);
        break;
      }
    }
  }
  return folders;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The `folder/...` includes of one source (quoted ones only), with their lines.
std::vector<std::pair<int, std::string>> FolderIncludes(const fs::path& path) {
  std::vector<std::pair<int, std::string>> includes;
  static const std::regex include(R"(^\s*#\s*include\s*"([a-z_]+)/)");
  std::istringstream in(ReadText(path));
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::smatch match;
    if (std::regex_search(line, match, include)) includes.emplace_back(number, match[1]);
  }
  return includes;
}

TEST(IncludeRules, EveryIncludeFollowsTheLayerTable) {
  const std::map<std::string, Row> table = LayerTable(ReadText(kSource / "docs/architecture.md"));
  ASSERT_FALSE(table.empty()) << "no layer table in docs/architecture.md";
  std::vector<std::string> wrong;
  for (const std::string& folder : SourceFolders()) {
    if (!table.contains(folder)) {
      wrong.push_back(folder + "/ holds sources but has no row in the layer table");
      continue;
    }
    if (table.at(folder).anything) continue;
    const std::set<std::string> allowed = Allowed(table, folder);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSource / folder)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      for (const auto& [line, included] : FolderIncludes(entry.path())) {
        if (allowed.contains(included)) continue;
        wrong.push_back(fs::relative(entry.path(), kSource).string() + ":" + std::to_string(line) +
                        " includes " + included + "/, which " + folder + "/ may not");
      }
    }
  }
  for (const std::string& problem : wrong) ADD_FAILURE() << problem;
}

TEST(IncludeRules, TheTableReadsAsWritten) {
  // A few rows the check relies on, so that a table it cannot read does not pass.
  const std::map<std::string, Row> table = LayerTable(ReadText(kSource / "docs/architecture.md"));
  ASSERT_TRUE(table.contains("records"));
  EXPECT_TRUE(table.at("records").allowed.empty());
  ASSERT_TRUE(table.contains("board"));
  EXPECT_EQ(table.at("board").allowed, std::set<std::string>{"records"});
  ASSERT_TRUE(table.contains("door"));
  EXPECT_TRUE(Allowed(table, "door").contains("records"));
  EXPECT_FALSE(Allowed(table, "door").contains("host"));
  EXPECT_FALSE(Allowed(table, "host").contains("door"));
  EXPECT_TRUE(table.at("tests").anything);
}

}  // namespace
}  // namespace tac
