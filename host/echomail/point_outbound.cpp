#include "host/echomail/point_outbound.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "host/logs/sysop_log.h"
#include "records/failure.h"

namespace tac::host {
namespace {

// A busy flag older than this was left by a program that died (a mailer's session lasts
// minutes at most).
constexpr std::time_t kStaleBusyFlag = 60 * 60;

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "00000009.flo", "00000009.HUT": a flow file or a packet of the point, of any flavour.
enum class Queued { kNone, kFlowFile, kPacket };
Queued KindOf(std::string_view name, std::string_view stem) {
  if (name.size() != stem.size() + 4 || name[stem.size()] != '.') return Queued::kNone;
  for (size_t i = 0; i < stem.size(); ++i) {
    if (Lower(name[i]) != stem[i]) return Queued::kNone;
  }
  const char flavour = Lower(name[stem.size() + 1]);
  const std::string rest = {Lower(name[stem.size() + 2]), Lower(name[stem.size() + 3])};
  if (std::string_view("cdfhio").find(flavour) == std::string_view::npos) return Queued::kNone;
  if (rest == "lo") return Queued::kFlowFile;
  if (rest == "ut" && flavour != 'f') return Queued::kPacket;
  return Queued::kNone;
}

}  // namespace

std::string PointDirectoryName(const ftn::FtnAddress& boss) {
  return Hex(boss.net, 4) + Hex(boss.node, 4) + ".pnt";
}

std::string PointFileStem(const ftn::FtnAddress& point) {
  return Hex(point.point, 8);
}

PointOutbound::PointOutbound(std::string root, const ftn::FtnAddress& point)
    : root_(WithoutTrailingSlashes(std::move(root))), stem_(PointFileStem(point)) {
  pointPath_ = root_ + "/" + PointDirectoryName(point);
  rootDir_ = FileDescriptor(open(root_.c_str(), kDirectoryFlags));
  if (!rootDir_.valid()) ThrowErrno("cannot open the outbound", root_);
  if (char* real = realpath(root_.c_str(), nullptr)) {
    realRoot_ = real;
    std::free(real);
  }
  pointDir_ =
      FileDescriptor(openat(rootDir_.get(), PointDirectoryName(point).c_str(), kDirectoryFlags));
  if (!pointDir_.valid() && errno != ENOENT) {
    ThrowErrno("cannot open the point's outbound directory", pointPath_);
  }
}

PointOutbound::~PointOutbound() {
  DropBusyFlag();
}

QueuedFiles PointOutbound::List() const {
  QueuedFiles found;
  if (!pointDir_.valid()) return found;
  const int fd = openat(pointDir_.get(), ".", kDirectoryFlags);
  if (fd < 0) ThrowErrno("cannot list", pointPath_);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
  if (!dir) {
    close(fd);
    ThrowErrno("cannot list", pointPath_);
  }
  while (dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    switch (KindOf(name, stem_)) {
      case Queued::kFlowFile:
        found.flowFiles.emplace_back(name);
        break;
      case Queued::kPacket:
        found.packets.emplace_back(name);
        break;
      case Queued::kNone:
        break;
    }
  }
  std::sort(found.flowFiles.begin(), found.flowFiles.end());
  std::sort(found.packets.begin(), found.packets.end());
  return found;
}

std::optional<TreeFile> PointOutbound::Find(std::string_view path, std::string* why) const {
  // A NUL would end the name the system is given early: "..\0x" would open "..".
  if (path.find('\0') != std::string_view::npos) {
    *why = "holds a NUL byte";
    return std::nullopt;
  }
  std::string_view rest;
  bool inside = false;
  for (const std::string& root : {root_, realRoot_}) {
    if (root.empty() || root == "/") continue;
    if (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/') {
      rest = path.substr(root.size() + 1);
      inside = true;
      break;
    }
  }
  if (!inside) {
    *why = path.starts_with("/") ? "lies outside the outbound" : "is no absolute path";
    return std::nullopt;
  }
  std::vector<std::string> parts;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      *why = "climbs out with \"..\"";
      return std::nullopt;
    }
    parts.emplace_back(part);
  }
  if (parts.empty()) {
    *why = "names the outbound itself";
    return std::nullopt;
  }
  FileDescriptor dir(openat(rootDir_.get(), ".", kDirectoryFlags));
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    FileDescriptor next(openat(dir.get(), parts[i].c_str(), kDirectoryFlags));
    if (!next.valid()) {
      *why = errno == ELOOP || errno == ENOTDIR
                 ? "goes through a symbolic link or a file that is no directory"
                 : "lies in a directory that cannot be opened";
      return std::nullopt;
    }
    dir = std::move(next);
  }
  return TreeFile{std::move(dir), parts.back(), std::string(path)};
}

TreeFile PointOutbound::InPointDirectory(const std::string& name) const {
  return TreeFile{FileDescriptor(openat(pointDir_.get(), ".", kDirectoryFlags)), name,
                  pointPath_ + "/" + name};
}

bool PointOutbound::TakeBusyFlag() {
  const std::string name = stem_ + ".bsy";
  for (int attempt = 0; attempt < 2; ++attempt) {
    busy_ = FileDescriptor(openat(pointDir_.get(), name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (busy_.valid()) {
      const std::string pid = std::to_string(getpid()) + "\n";
      if (write(busy_.get(), pid.data(), pid.size()) < 0) {
        // The flag stands for its name alone; its text only helps the sysop.
      }
      return true;
    }
    if (errno != EEXIST) ThrowErrno("cannot make the busy flag", pointPath_ + "/" + name);
    struct stat st;
    if (fstatat(pointDir_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || std::time(nullptr) - st.st_mtime < kStaleBusyFlag) return false;
    LogWarning("echomail: " + pointPath_ + "/" + name +
               " is older than an hour, left by a program that died: taken over");
    unlinkat(pointDir_.get(), name.c_str(), 0);
  }
  return false;
}

void PointOutbound::DropBusyFlag() {
  if (!busy_.valid()) return;
  const std::string name = stem_ + ".bsy";
  struct stat mine;
  struct stat there;
  if (fstat(busy_.get(), &mine) == 0 &&
      fstatat(pointDir_.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      mine.st_ino == there.st_ino && mine.st_dev == there.st_dev) {
    unlinkat(pointDir_.get(), name.c_str(), 0);
  }
  busy_.close();
}

FileDescriptor OpenTreeFile(const TreeFile& file, std::string* why) {
  FileDescriptor fd(openat(file.directory.get(), file.name.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    *why = errno == ELOOP ? "is a symbolic link: refused, not followed"
           : errno == ENOENT
               ? "does not exist"
               : std::string("cannot be opened (error ") + std::to_string(errno) + ")";
    return fd;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "is no plain file (a FIFO, socket, device or directory): refused";
    return FileDescriptor();
  }
  return fd;
}

}  // namespace tac::host
