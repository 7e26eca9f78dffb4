#pragma once
// The seven operations of the serial-port driver kit that the door and the viewer use.
// Every argument is passed by value; with port 0 every later operation is harmless.
#include <cstdint>
#include <string_view>

namespace tac {

// What a send does while the line takes no more: the program's other duties (the local
// keys, the time limit) go on during that wait.
class SendWaiter {
 public:
  virtual ~SendWaiter() = default;
  // Sleeps until `fd` has room for output or hangs up, something else needs attention,
  // or `seconds` have passed; the line has taken nothing for `stalledSeconds`. False when
  // the send should give up (the session is over). May end the program.
  virtual bool WaitForRoom(int fd, double stalledSeconds, double seconds) = 0;
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // port 0 = none, 1-4 = COM1-COM4; speed 0 keeps speed, data bits and parity as found;
  // flow 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both.
  virtual void SerialOpen(int16_t port, int16_t irq, int16_t dataBits, int16_t parity,
                          int32_t speed, int16_t flow) = 0;
  // 1: sending stops waiting for the line once the carrier is gone.
  virtual void SerialCarrierWatch(int16_t mode) = 0;
  // Sends every byte in order; nothing happens when no port is open.
  virtual void SerialSend(std::string_view text) = 0;
  // Next received byte 1-255, or 0 when nothing is waiting (a received NUL counts as
  // nothing). Never waits.
  virtual int16_t SerialReadByte() = 0;
  // Nonzero while an open port has no carrier; 0 with carrier or with no port open.
  virtual int16_t SerialNoCarrier() = 0;
  // Drops every received byte not yet read.
  virtual void SerialDiscardInput() = 0;
  // Hands the port back exactly as it was before SerialOpen; harmless when none is open.
  virtual void SerialClose() = 0;

  // The descriptor a wait may sleep on (readable or hung up), or -1 when none.
  virtual int WaitDescriptor() const = 0;
  // A descriptor that turns readable when the carrier may have changed, for a line whose
  // hang-up is not an event of WaitDescriptor itself; -1 when there is none.
  virtual int CarrierDescriptor() const { return -1; }
  // Seconds between looks at a carrier that no descriptor reports; 0 when none is needed.
  virtual double CarrierLookSeconds() const { return 0; }
  // Hands the waits of a stalled send to `waiter` (nullptr: the port sleeps by itself).
  virtual void SetSendWaiter(SendWaiter* waiter) { (void)waiter; }
};

}  // namespace tac
