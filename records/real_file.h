#pragma once
// Where a file really lives: a node directory holds symbolic links to the shared files,
// and whatever replaces a shared file works beside its target, so the links stay links.
#include <string>
#include <string_view>

namespace tac {

// The path of the file `path` names once symbolic links are followed, also to a target
// that does not exist yet; a path that is no link is returned as it is.
std::string RealFile(std::string path);

// `name` in the directory of `path` ("dir/file" gives "dir/name", "file" gives "name").
std::string Beside(const std::string& path, std::string_view name);

// The last part of `path`.
std::string BaseName(const std::string& path);

}  // namespace tac
