#include <gtest/gtest.h>

#include "tests/unit/door/message_fixture.h"

namespace tac::testing {
namespace {

using ReviewTest = MessageTest;

TEST_F(ReviewTest, NoMessageYet) {
  // Never edited and a count of 0 (the editor ended on a lone marker) read alike.
  for (std::optional<int16_t> count : {std::optional<int16_t>(), std::optional<int16_t>(0)}) {
    door.session.MessageLines = Message::Blank(4);
    door.session.MessageLines.lines[0] = "left over";
    door.session.MessageLines.count = count;
    Type("x#");
    door.ReviewMessage();
    EXPECT_EQ(Row(3), "You still need to enter a message, select <E> at the main menu");
    EXPECT_EQ(Row(4), "Press any key to continue...");
    EXPECT_EQ(console.screen.At(4, 1).fg, 13);
    EXPECT_FALSE(ScreenHas("left over"));
    ASSERT_EQ(serial.input.size(), 1u);  // one key taken
    serial.input.clear();
  }
}

TEST_F(ReviewTest, ListsExactlyTheEnteredLines) {
  Enter({"one", "", "three"});
  door.session.MessageLines.lines[3] = "beyond the count";
  Type("x");
  door.ReviewMessage();
  EXPECT_EQ(Row(3), "This is the current message:");
  EXPECT_EQ(Row(4), "Line 1:one");
  EXPECT_EQ(Row(5), "Line 2:");
  EXPECT_EQ(Row(6), "Line 3:three");
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(Row(8), "Press any key to continue...");
  EXPECT_FALSE(ScreenHas("Line 4:"));
  EXPECT_FALSE(ScreenHas("beyond the count"));
  EXPECT_EQ(console.screen.At(4, 1).fg, 4);
  EXPECT_EQ(console.screen.At(4, 8).fg, 3);
  EXPECT_EQ(console.screen.At(8, 1).fg, 2);
  // Only the first line is placed; the labels follow on new lines.
  EXPECT_NE(serial.sent.find("\x1b[3;1fThis is the current message:"), std::string::npos);
  EXPECT_NE(serial.sent.find("\r\nLine 2:"), std::string::npos);
}

TEST_F(ReviewTest, CountAtTheSixteenBitLimitEnds) {
  // A MaxLines of 32767 lets the editor leave that count; the listing stops after it.
  door.session.Config.MaxLines = 32767;
  door.session.MessageLines = Message::Blank(32767);
  door.session.MessageLines.count = 32767;
  door.session.MessageLines.lines[32766] = "the last line";
  Type("x#");
  door.ReviewMessage();
  EXPECT_EQ(Row(23), "Line 32767:the last line");
  EXPECT_EQ(Row(25), "Press any key to continue...");
  ASSERT_EQ(serial.input.size(), 1u);  // one key taken: the review came to its end
}

}  // namespace
}  // namespace tac::testing
