#pragma once
// One call at a time per Tacboard directory: the viewer and the door both open COMn of
// that directory, and every logon writes its GVDOORS.DAT and callers.tmp. The lock is an
// flock on gvhost.lck there, held for as long as the NodeLock lives.
#include <string>

#include "records/file_descriptor.h"

namespace tac::host {

class NodeLock {
 public:
  // Opens (or makes) the lock file and tries the lock without waiting.
  explicit NodeLock(const std::string& dir);
  // False when another logon holds the directory.
  bool held() const { return held_; }

 private:
  FileDescriptor fd_;
  bool held_ = false;
};

}  // namespace tac::host
