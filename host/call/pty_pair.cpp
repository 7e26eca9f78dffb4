#include "host/call/pty_pair.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace tac::host {
namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PtyPair::PtyPair(std::optional<WindowSize> size) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) ThrowErrno("posix_openpt");
  try {
    if (grantpt(master_) != 0) ThrowErrno("grantpt");
    if (unlockpt(master_) != 0) ThrowErrno("unlockpt");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) ThrowErrno("ptsname_r");
    slave_path_ = name;
    if (size) {
      winsize ws{};
      ws.ws_row = size->rows;
      ws.ws_col = size->cols;
      if (ioctl(master_, TIOCSWINSZ, &ws) != 0) ThrowErrno("TIOCSWINSZ");
    }
    int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) ThrowErrno("O_NONBLOCK");
  } catch (...) {
    close(master_);
    throw;
  }
}

PtyPair::~PtyPair() {
  CloseMaster();
}

int PtyPair::OpenSlave(int flags) const {
  int fd = open(slave_path_.c_str(), flags | O_CLOEXEC);
  if (fd < 0) ThrowErrno("open " + slave_path_);
  return fd;
}

void PtyPair::LinkAs(const std::string& dir, const std::string& name) const {
  std::string link = dir.empty() ? name : dir + "/" + name;
  if (unlink(link.c_str()) != 0 && errno != ENOENT) ThrowErrno("unlink " + link);
  if (symlink(slave_path_.c_str(), link.c_str()) != 0) ThrowErrno("symlink " + link);
}

void PtyPair::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

}  // namespace tac::host
