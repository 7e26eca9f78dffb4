#pragma once
// A serial port in memory: records what was sent and how it was opened, and hands out
// typed bytes; the carrier can be dropped.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "serial/serial_port.h"

namespace tac::testing {

struct SerialOpenCall {
  int16_t port, irq, dataBits, parity;
  int32_t speed;
  int16_t flow;
};

class FakeSerialPort : public SerialPort {
 public:
  void SerialOpen(int16_t port, int16_t irq, int16_t dataBits, int16_t parity, int32_t speed,
                  int16_t flow) override;
  void SerialCarrierWatch(int16_t mode) override { carrierWatch = mode; }
  void SerialSend(std::string_view text) override;
  int16_t SerialReadByte() override;
  int16_t SerialNoCarrier() override { return open && !carrier ? 1 : 0; }
  void SerialDiscardInput() override;
  void SerialClose() override;
  int WaitDescriptor() const override { return -1; }

  // The caller types these bytes.
  void Type(std::string_view bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }

  std::vector<SerialOpenCall> opens;
  int16_t carrierWatch = -1;
  bool open = false;
  bool carrier = true;
  bool hangUpOnRead = false;  // a read that finds nothing finds the line hung up, as a pty's does
  int closes = 0;
  int discards = 0;
  std::string sent;                // every byte sent, in order
  std::vector<std::string> sends;  // one entry per SerialSend call
  std::deque<char> input;
};

}  // namespace tac::testing
