#pragma once
// A pseudo-terminal pair: the master end stays with whoever plays the terminal (a caller's
// modem, a console window), the slave end is what a program opens as its device.
// Closing the master is a hang-up: the slave side then sees POLLHUP and reads fail with EIO.
#include <optional>
#include <string>

namespace tac::host {

struct WindowSize {
  unsigned short rows = 25;
  unsigned short cols = 80;
};

class PtyPair {
 public:
  // Opens a new pair; with a size, the slave reports it through TIOCGWINSZ.
  // Throws std::system_error when no pty can be had.
  explicit PtyPair(std::optional<WindowSize> size = std::nullopt);
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // The master fd (non-blocking, close-on-exec), or -1 once hung up.
  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

  // Opens the slave end again (a new fd the caller owns); throws on failure.
  int OpenSlave(int flags) const;

  // Makes the symbolic link dir/name -> slave path, replacing an old entry of that name.
  void LinkAs(const std::string& dir, const std::string& name) const;

  // Hangs up: closes the master. Harmless when already closed.
  void CloseMaster();

 private:
  int master_ = -1;
  std::string slave_path_;
};

}  // namespace tac::host
