/*
 * Pins how numbers are turned into text and how halves are rounded.
 */
#include "tools/number_text.h"

#include <gtest/gtest.h>

namespace tac {
namespace {

// The sign is dropped even for the lowest values, whose magnitudes do not fit their own signed
// width.
TEST(NumberText, DigitsWithoutSignOrBlanks) {
  EXPECT_EQ(IntText(0), "0");
  EXPECT_EQ(IntText(33), "33");
  EXPECT_EQ(IntText(-60), "60");
  EXPECT_EQ(IntText(-32768), "32768");
  EXPECT_EQ(IntText(32767), "32767");
  EXPECT_EQ(LongText(123456), "123456");
  EXPECT_EQ(LongText(-2147483647 - 1), "2147483648");
}

// A number that is not negative has a blank in place of the sign, hence two blanks after "Error".
TEST(NumberText, PlainNumberFormat) {
  EXPECT_EQ("Error " + PlainNumber(53), "Error  53 ");
  EXPECT_EQ(PlainNumber(-5), "-5 ");
  EXPECT_EQ(PlainNumber(0), " 0 ");
}

TEST(NumberText, RoundsHalfToEven) {
  EXPECT_EQ(RoundHalfEven(44.5), 44);
  EXPECT_EQ(RoundHalfEven(45.5), 46);
  EXPECT_EQ(RoundHalfEven(-0.5), 0);
  EXPECT_EQ(RoundHalfEven(2.4999), 2);
}

}  // namespace
}  // namespace tac
