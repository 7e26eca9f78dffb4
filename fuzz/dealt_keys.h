#pragma once
// The keys of a fuzzed session: the rest of the input dealt to the two sides.
#include "fuzz/fuzz_check.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_serial_port.h"

namespace tac::fuzz {

// 0xFF and a code is an extended key of the local keyboard (134 is F12), 0xFE and a byte
// an ordinary local key, any other byte the caller's on the serial line.
void DealKeys(InputReader& input, tac::testing::FakeSerialPort& serial,
              tac::testing::FakeConsole& console);

}  // namespace tac::fuzz
