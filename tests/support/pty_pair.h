#pragma once
// The host's pseudo-terminal pair for tests of the real devices, with what those tests
// do at the far end: the master is the caller's side, the slave's name is what a `COMn`
// link points at.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

#include "host/call/pty_pair.h"

namespace tac::testing {

class PtyPair : public host::PtyPair {
 public:
  const std::string& slaveName() const { return slave_path(); }

  // Writes all of `bytes` to the master (which does not block: a full one is waited on).
  void Type(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(master(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd p{master(), POLLOUT, 0};
        poll(&p, 1, 1000);
        continue;
      }
      if (n <= 0) throw std::runtime_error("write to the pty master failed");
      done += static_cast<size_t>(n);
    }
  }

  // Reads from the master until `count` bytes came or the deadline passed.
  std::string Receive(std::size_t count, double seconds = 2.0) const {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd p{master(), POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char chunk[4096];
      ssize_t n = ::read(master(), chunk, sizeof chunk);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) break;
      got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
  }
};

// Polls `done` (sleeping a millisecond between tries) until it holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& done, double seconds = 2.0) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    poll(nullptr, 0, 1);
  }
  return true;
}

}  // namespace tac::testing
