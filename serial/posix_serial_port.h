#pragma once
// The serial-port driver kit on a POSIX terminal device (a serial line, a USB adapter or
// the pty a bridge made), through termios. Port n (1-4) is the entry `COMn` of the
// working directory, in any letter case, else /dev/ttyS<n-1>; port 0 opens nothing.
// A port that cannot be opened behaves as no port at all.
#include <termios.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "records/file_descriptor.h"
#include "serial/modem_line_watch.h"
#include "serial/serial_port.h"

namespace tac {

class PosixSerialPort : public SerialPort {
 public:
  PosixSerialPort() = default;
  ~PosixSerialPort() override;  // hands the port back
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  void SerialOpen(int16_t port, int16_t irq, int16_t dataBits, int16_t parity, int32_t speed,
                  int16_t flow) override;
  void SerialCarrierWatch(int16_t mode) override { carrierWatch_ = mode; }
  void SerialSend(std::string_view text) override;
  int16_t SerialReadByte() override;
  int16_t SerialNoCarrier() override;
  void SerialDiscardInput() override;
  void SerialClose() override;
  int WaitDescriptor() const override;
  int CarrierDescriptor() const override;
  double CarrierLookSeconds() const override;
  void SetSendWaiter(SendWaiter* waiter) override { sendWaiter_ = waiter; }

  bool IsOpen() const { return fd_.valid(); }
  // How long a send waits when not one byte can leave before the line counts as gone.
  void SetSendStallLimit(std::chrono::milliseconds limit) { sendStallLimit_ = limit; }

  // The device port n stands for, seen from the working directory: the `COMn` entry in
  // any letter case, else /dev/ttyS<n-1>; "" for a port outside 1-4.
  static std::string DevicePath(int port);

 private:
  // Reads whatever has arrived into the buffer (when it is empty); notes a hang-up.
  void Fill();
  // True once the carrier is known to be gone; checks the line when not yet known.
  bool CheckCarrier();
  // Waits, within bounds, for queued output to leave before the settings change back.
  void DrainOutput();
  // A stalled send's wait when no SendWaiter is set: for room, a carrier change, or
  // `seconds`.
  void WaitForRoom(double seconds);

  FileDescriptor fd_;
  bool isTerminal_ = false;  // termios applies (saved_ holds the settings found)
  struct termios saved_ {};
  bool hasModemLines_ = false;  // TIOCMGET works: DCD is the carrier
  int savedLines_ = 0;
  std::unique_ptr<ModemLineWatch> carrierChange_;  // on a line with modem lines
  bool carrierLost_ = false;                       // once lost, stays lost
  bool openFailed_ = false;  // a port 1-4 was asked for and could not be opened
  int16_t carrierWatch_ = 0;
  SendWaiter* sendWaiter_ = nullptr;
  bool sendHeldUp_ = false;  // the last send waited for room and has not moved since
  std::chrono::steady_clock::time_point lastProgress_;  // a send's last byte taken
  std::chrono::milliseconds sendStallLimit_ = std::chrono::seconds(60);

  std::array<unsigned char, 1024> buffer_{};
  std::size_t head_ = 0;  // next byte to hand out
  std::size_t tail_ = 0;  // end of the bytes held
};

}  // namespace tac
