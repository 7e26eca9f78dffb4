#include "tests/support/group_member.h"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <filesystem>

namespace tac::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNobodyGroup = 65534;

// Runs `work` in a child, which ends with 0 when it returned; the child's pid.
pid_t Fork(const std::function<void()>& work, bool asMember) {
  const pid_t child = fork();
  if (child != 0) return child;
  try {
    if (asMember && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobodyGroup) != 0 || setuid(kNobody) != 0) {
        _exit(2);
      }
    }
    work();
  } catch (const std::exception&) {
    _exit(1);
  }
  _exit(0);
}

bool EndedWell(pid_t child) {
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void MakeGroupDirectory(const std::string& path) {
  std::filesystem::create_directories(path);
  if (geteuid() == 0) {
    // nobody must pass through the scratch directories above it.
    for (std::filesystem::path up = std::filesystem::absolute(path).parent_path();
         up.has_relative_path(); up = up.parent_path()) {
      struct stat st;
      if (stat(up.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0) {
        chmod(up.c_str(), (st.st_mode & 07777) | S_IXOTH);
      }
    }
    if (chown(path.c_str(), 0, kNobodyGroup) != 0) return;
  }
  chmod(path.c_str(), 02770);
}

bool AsGroupMember(const std::function<void()>& plant) {
  return EndedWell(Fork(plant, true));
}

bool EndsWithin(std::chrono::milliseconds limit, const std::function<void()>& work) {
  const pid_t child = Fork(work, false);
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  pollfd ended{handle, POLLIN, 0};
  const bool done = handle >= 0 && poll(&ended, 1, static_cast<int>(limit.count())) == 1;
  if (handle >= 0) close(handle);
  if (!done) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return done;
}

}  // namespace tac::testing
