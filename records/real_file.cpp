#include "records/real_file.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "records/failure.h"

namespace tac {

std::string Beside(const std::string& path, std::string_view name) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(name)
                                    : path.substr(0, slash + 1) + std::string(name);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void RefuseFile(const std::string& path, const std::string& why, int16_t code) {
  const std::string detail = path + " " + why;
  syslog(LOG_WARNING, "tacboard: %s", detail.c_str());
  throw Failure(code, detail);
}

bool TrustedForLinks(const std::string& directory) {
  struct stat st;
  if (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const bool ownersOwn = st.st_uid == geteuid() || st.st_uid == 0;
  return ownersOwn && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string RealFile(std::string path) {
  constexpr int kMostLinks = 40;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (!TrustedForLinks(Beside(path, "."))) return path;
    std::string target(PATH_MAX, '\0');
    ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) ThrowErrno("cannot follow", path);
    target.resize(static_cast<size_t>(length));
    path = target.starts_with('/') ? target : Beside(path, target);
  }
  errno = ELOOP;
  ThrowErrno("cannot follow", path);
}

}  // namespace tac
