#pragma once
// Watches a serial line's modem status lines in a thread of its own (TIOCMIWAIT blocks
// until one changes) and makes a descriptor readable when one did, so a wait that sleeps
// on that descriptor sees a carrier drop at once, with no timer.
#include <atomic>
#include <functional>
#include <thread>

#include "records/file_descriptor.h"

namespace tac {

class ModemLineWatch {
 public:
  // Blocks until the watched lines change: 0, or -1 with errno (EINTR when woken).
  using WaitForChange = std::function<int()>;

  explicit ModemLineWatch(WaitForChange waitForChange);
  // Stops the thread: it is woken by a signal of its own until it has ended.
  ~ModemLineWatch();
  ModemLineWatch(const ModemLineWatch&) = delete;
  ModemLineWatch& operator=(const ModemLineWatch&) = delete;

  // Readable after a change (or once the driver turned out to offer no such wait) until
  // Acknowledge.
  int Descriptor() const { return changed_.get(); }
  void Acknowledge();
  // The driver cannot wait for a change (or the wait failed for good): the owner must
  // look at the lines itself.
  bool Unsupported() const { return unsupported_.load(); }

 private:
  void Run();
  void Notify();

  WaitForChange waitForChange_;
  FileDescriptor changed_;  // an eventfd
  FileDescriptor ended_;    // an eventfd, written as the thread ends
  std::atomic<bool> stop_{false};
  std::atomic<bool> unsupported_{false};
  std::thread thread_;
};

}  // namespace tac
