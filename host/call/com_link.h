#pragma once
// The caller's line as the programs see it: COMn in the Tacboard directory, a symbolic
// link to a raw pty for as long as a remote logon runs.
#include <cstdint>
#include <string>

#include "host/call/pty_pair.h"

namespace tac::host {

// The port the viewer opens is the configuration's; the door is given the same one so
// that one COMn link serves both. Throws a HostError when the directory has no
// configuration.
int16_t ConfiguredPort(const std::string& dir);

// A line that passes every byte as it is, as a modem line for the door.
void MakeRaw(int fd);

// Throws a HostError unless COMn in `dir` is free for a logon's link: missing, or a pty
// link left by a logon that did not end cleanly.
void CheckPortFree(const std::string& dir, int16_t port);

// COMn in the Tacboard directory, a symbolic link to the line's pty while the logon runs.
// A pty link left by a logon that did not end cleanly is replaced; anything else there is
// a HostError. The link goes when this ends, unless it was replaced meanwhile.
class PortLink {
 public:
  PortLink(const std::string& dir, int16_t port, const PtyPair& line);
  ~PortLink();
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;

 private:
  std::string path_;
  std::string target_;
};

}  // namespace tac::host
