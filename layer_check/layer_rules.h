#pragma once
// The layer rules of the tree: the table of docs/architecture.md says which folders each
// folder's sources may include, and every `#include "folder/..."` or `<folder/...>` of
// the tree is held against it. The build runs this before it compiles anything.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tac::layers {

struct LayerRow {
  std::set<std::string> allowed;  // folders named in "may include"
  bool below = false;             // "... and below": what those folders may include too
  bool anything = false;
};

// The rows of the table headed "| folder | holds | may include |", by folder.
std::map<std::string, LayerRow> ReadLayerTable(const std::string& markdown);

// What `folder` may include: itself, its row's folders, and for "and below" everything
// those may include in turn.
std::set<std::string> AllowedFolders(const std::map<std::string, LayerRow>& table,
                                     const std::string& folder);

// Every break of the rules in the tree at `root` (its table in docs/architecture.md), one
// line each as "path:line includes folder/, which folder/ may not"; none when it keeps them.
std::vector<std::string> LayerProblems(const std::filesystem::path& root);

}  // namespace tac::layers
