#include <csignal>

#include "console/end_signals.h"
#include "tests/unit/tools/terminal_fixture.h"

namespace tac::testing {
namespace {

using EndSignalTest = TerminalTest;

// SIGTERM and SIGHUP end a wait the way a dropped line does, in a local session too.
TEST_F(EndSignalTest, AnEndSignalCountsAsALostCarrier) {
  InstallEndSignals();
  t.settings.LocalMode = 1;
  EXPECT_EQ(t.CarrierLost(), 0);
  clock.At(kStart + 1.0, [] { std::raise(SIGHUP); });
  EXPECT_EQ(t.GetKey(1), "");
  EXPECT_EQ(t.CarrierLost(), 1);
  std::string text = "keep";
  serial.Type("abc\r");
  t.InputLine(text, KeyCode::kEnter, 30, 0, LineMode::kPrintable);
  EXPECT_EQ(text, "keep");
}

}  // namespace
}  // namespace tac::testing
