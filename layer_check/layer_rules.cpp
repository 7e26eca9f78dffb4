#include "layer_check/layer_rules.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace tac::layers {
namespace {

namespace fs = std::filesystem;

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

bool IsSource(const fs::path& path) {
  return path.extension() == ".cpp" || path.extension() == ".h";
}

// The top folders of the tree that hold sources; build trees (named build..., or any
// with a CMakeCache.txt, which hold the compiler checks' sources) and hidden ones aside.
std::set<std::string> SourceFolders(const fs::path& root) {
  std::set<std::string> folders;
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    const std::string name = top.path().filename().string();
    if (!top.is_directory() || name.starts_with(".") || name.starts_with("build") ||
        fs::exists(top.path() / "CMakeCache.txt")) {
      continue;
    }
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

struct FolderInclude {
  int line = 0;
  std::string folder;
  bool angled = false;
};

// The `folder/...` includes of one source, quoted or angled, with their lines.
std::vector<FolderInclude> FolderIncludes(const fs::path& path) {
  std::vector<FolderInclude> includes;
  static const std::regex include(R"(^\s*#\s*include\s*(["<])([a-z_]+)/)");
  std::istringstream in(ReadText(path));
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::smatch match;
    if (std::regex_search(line, match, include)) {
      includes.push_back({number, match[2], match[1] == "<"});
    }
  }
  return includes;
}

}  // namespace

std::map<std::string, LayerRow> ReadLayerTable(const std::string& markdown) {
  std::map<std::string, LayerRow> table;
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
    LayerRow row;
    row.allowed = FoldersIn(cells[2]);
    row.below = cells[2].find("and below") != std::string::npos;
    row.anything = cells[2].find("anything") != std::string::npos;
    for (const std::string& folder : FoldersIn(cells[0])) table[folder] = row;
  }
  return table;
}

std::set<std::string> AllowedFolders(const std::map<std::string, LayerRow>& table,
                                     const std::string& folder) {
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

std::vector<std::string> LayerProblems(const fs::path& root) {
  const std::map<std::string, LayerRow> table =
      ReadLayerTable(ReadText(root / "docs/architecture.md"));
  if (table.empty()) return {"docs/architecture.md holds no layer table"};
  const std::set<std::string> folders = SourceFolders(root);
  std::vector<std::string> problems;
  for (const std::string& folder : folders) {
    if (!table.contains(folder)) {
      problems.push_back(folder + "/ holds sources but has no row in the layer table");
      continue;
    }
    if (table.at(folder).anything) continue;
    const std::set<std::string> allowed = AllowedFolders(table, folder);
    const size_t first = problems.size();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      for (const FolderInclude& include : FolderIncludes(entry.path())) {
        if (allowed.contains(include.folder)) continue;
        // An angled include of a folder this tree lacks is the system's (<sys/stat.h>).
        const bool ours = folders.contains(include.folder) || table.contains(include.folder);
        if (include.angled && !ours) continue;
        problems.push_back(fs::relative(entry.path(), root).string() + ":" +
                           std::to_string(include.line) + " includes " + include.folder +
                           "/, which " + folder + "/ may not");
      }
    }
    std::sort(problems.begin() + static_cast<std::ptrdiff_t>(first), problems.end());
  }
  return problems;
}

}  // namespace tac::layers
