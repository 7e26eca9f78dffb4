#include "transport/key_normaliser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tac::transport {
namespace {

using Clock = KeyNormaliser::Clock;
using namespace std::chrono_literals;

struct Case {
  const char* what;
  std::vector<std::string> reads;  // what the caller's connection brought, read by read
  std::string door;                // what the door is given
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

class KeyNormaliserCases : public ::testing::TestWithParam<Case> {};

TEST_P(KeyNormaliserCases, GivesTheDoorAPcsKeys) {
  KeyNormaliser keys;
  Clock::time_point now{};
  std::string out;
  for (const std::string& read : GetParam().reads) out += keys.Normalise(read, now);
  EXPECT_EQ(out, GetParam().door);
  EXPECT_FALSE(keys.HeldUntil().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyNormaliserCases,
    ::testing::Values(
        Case{"Delete",
             {"ab\x7f"
              "c"},
             "ab\bc"},
        Case{"CrLf", {"yes\r\nno\r\n"}, "yes\rno\r"},
        Case{"CrNul", {std::string("y\r\0n\r\0", 6)}, "y\rn\r"},
        Case{"CrLfSplit", {"y\r", "\nn"}, "y\rn"}, Case{"LfAloneStays", {"a\nb\n\r"}, "a\nb\n\r"},
        Case{"CrCrLf", {"\r\r\n"}, "\r\r"}, Case{"Arrows", {"ar\x1b[A\x1b[Drow\x1b[B"}, "arrow"},
        Case{"ApplicationArrows", {"a\x1bOAb\x1bOD"}, "ab"},
        Case{"FunctionAndEditKeys", {"1\x1b[15~2\x1b[3~3\x1b[1;5C4\x1bOP5"}, "12345"},
        Case{"LinuxConsoleF1", {"x\x1b[[Ay"}, "xy"},
        Case{"SplitAcrossReads", {"a\x1b", "[", "1;2", "Bb"}, "ab"},
        Case{"EscThenKey", {"\x1bx"}, "\x1bx"}, Case{"EscEsc", {"\x1b\x1b[Cz"}, "\x1bz"},
        Case{"BrokenSequenceKeepsControl", {"\x1b[1\rok"}, "\rok"},
        Case{"OverlongSequenceDropped",
             {"\x1b[" + std::string(40, '1') + "x"},
             std::string(10, '1') + "x"},  // ESC [ and 30 digits made the 32
        Case{"Cp437BytesPass", {"\x82\xc4\xb3\xff"}, "\x82\xc4\xb3\xff"}),
    [](const auto& p) { return std::string(p.param.what); });

TEST(KeyNormaliserTimes, ALoneEscIsPassedOnOnceNoSequenceFollows) {
  KeyNormaliser keys;
  Clock::time_point start{};
  EXPECT_EQ(keys.Normalise("q\x1b", start), "q");
  ASSERT_TRUE(keys.HeldUntil().has_value());
  EXPECT_EQ(*keys.HeldUntil(), start + KeyNormaliser::kEscapeWait);
  EXPECT_EQ(keys.Release(start + 10ms), "");  // too soon: the sequence may still come
  EXPECT_EQ(keys.Release(start + KeyNormaliser::kEscapeWait), "\x1b");
  EXPECT_FALSE(keys.HeldUntil().has_value());
  EXPECT_EQ(keys.Normalise("[A", start + 1s), "[A");  // typed later: plain keys
}

TEST(KeyNormaliserTimes, AnUnfinishedSequenceIsDroppedWhenItsTimeIsUp) {
  KeyNormaliser keys;
  Clock::time_point start{};
  EXPECT_EQ(keys.Normalise("\x1b[12", start), "");
  EXPECT_EQ(keys.Release(start + 1s), "");
  EXPECT_FALSE(keys.HeldUntil().has_value());
  EXPECT_EQ(keys.Normalise("3", start + 2s), "3");
}

}  // namespace
}  // namespace tac::transport
