#include "host/call/com_link.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "host/files/board_paths.h"
#include "host/files/dir_path.h"
#include "host/host_error.h"
#include "records/config_record.h"
#include "records/dos_path.h"
#include "records/failure.h"
#include "records/record_file.h"

namespace tac::host {
namespace {

std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

int16_t ConfiguredPort(const std::string& dir) {
  ConfigRecord config = ReadBoardConfig(dir);
  return config.ComPort >= 1 && config.ComPort <= 4 ? config.ComPort : 1;
}

void MakeRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) ThrowErrno("cannot read the line settings of", "pty");
  cfmakeraw(&settings);
  if (tcsetattr(fd, TCSANOW, &settings) != 0) ThrowErrno("cannot set the line settings of", "pty");
}

namespace {

// COMn in `dir` in any letter case; true when something stands there, after checking
// that it is a pty link gvhost may replace.
bool CheckedPortEntry(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  if (!S_ISLNK(info.st_mode) || !LinkTarget(path).starts_with("/dev/pts/")) {
    throw HostError(path + " exists and is not a pty link left by gvhost; move it away " +
                    "for a remote logon");
  }
  return true;
}

std::string PortPath(const std::string& dir, int16_t port) {
  return ResolveDosName(InDir(dir, "COM" + std::to_string(port)));  // any letter case
}

}  // namespace

void CheckPortFree(const std::string& dir, int16_t port) {
  CheckedPortEntry(PortPath(dir, port));
}

PortLink::PortLink(const std::string& dir, int16_t port, const PtyPair& line)
    : target_(line.slave_path()) {
  path_ = PortPath(dir, port);
  // One left by a logon that did not end cleanly: the node lock says none is running.
  if (CheckedPortEntry(path_) && unlink(path_.c_str()) != 0) ThrowErrno("cannot remove", path_);
  size_t slash = path_.find_last_of('/');
  line.LinkAs(path_.substr(0, slash), path_.substr(slash + 1));
}

PortLink::~PortLink() {
  if (LinkTarget(path_) == target_) unlink(path_.c_str());
}

}  // namespace tac::host
