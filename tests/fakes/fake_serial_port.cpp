#include "tests/fakes/fake_serial_port.h"

namespace tac::testing {

void FakeSerialPort::SerialOpen(int16_t port, int16_t irq, int16_t dataBits, int16_t parity,
                                int32_t speed, int16_t flow) {
  opens.push_back({port, irq, dataBits, parity, speed, flow});
  open = port != 0;
}

void FakeSerialPort::SerialSend(std::string_view text) {
  if (!open) return;
  sent.append(text);
  sends.emplace_back(text);
}

int16_t FakeSerialPort::SerialReadByte() {
  while (open && !input.empty()) {
    auto byte = static_cast<unsigned char>(input.front());
    input.pop_front();
    if (byte != 0) return static_cast<int16_t>(byte);
  }
  if (hangUpOnRead) carrier = false;
  return 0;
}

void FakeSerialPort::SerialDiscardInput() {
  ++discards;
  input.clear();
}

void FakeSerialPort::SerialClose() {
  if (open) ++closes;
  open = false;
}

}  // namespace tac::testing
