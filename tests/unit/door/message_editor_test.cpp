#include <gtest/gtest.h>

#include "tests/unit/door/message_fixture.h"

namespace tac::testing {
namespace {

using EditorTest = MessageTest;

struct EditCase {
  const char* name;
  int16_t maxLines;
  std::string keys;
  int16_t count;  // as the editor leaves it
  std::vector<std::string> lines;
};

void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.name;
}

class EditorEndings : public MessageTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditorEndings, CountAndLines) {
  const EditCase& c = GetParam();
  door.session.Config.MaxLines = c.maxLines;
  door.session.MessageLines = Message::Blank(c.maxLines);
  // Keys left over after the editor ends must stay unread.
  Type(c.keys + "#");
  door.EditMessage();

  const Message& message = door.session.MessageLines;
  EXPECT_EQ(message.count, c.count);
  EXPECT_EQ(door.EnteredLineCount(), static_cast<int16_t>(c.lines.size()));
  EXPECT_EQ(message.Entered(), c.lines);
  ASSERT_EQ(serial.input.size(), 1u);
  EXPECT_EQ(serial.input.front(), '#');
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditorEndings,
    ::testing::Values(EditCase{"MarkerAloneFirst", 4, "/M\r", 0, {}},
                      EditCase{"LowerMarkerAloneFirst", 4, "/m\r", 0, {}},
                      EditCase{"WordThenMarker", 4, "one\rtwo/M\r", 2, {"one", "two"}},
                      EditCase{"BlankBeforeMarkerStays", 4, "one\rtwo /m\r", 2, {"one", "two "}},
                      EditCase{"MarkerAloneLater", 4, "one\rtwo\r/M\r", 2, {"one", "two"}},
                      EditCase{"MarkerInsideIsText", 4, "a/Mb\r/M\r", 1, {"a/Mb"}},
                      EditCase{"OtherLetterIsText", 4, "x/N\r/M\r", 1, {"x/N"}},
                      EditCase{"BackslashIsText", 4, "x\\M\r/M\r", 1, {"x\\M"}},
                      EditCase{"EmptyLineCounts", 4, "\r/M\r", 1, {""}},
                      EditCase{
                          "MaxLinesThreeEndsWithoutMarker", 3, "a\rb\rc\r", 3, {"a", "b", "c"}},
                      EditCase{"MaxLinesOne", 1, "hello\r", 1, {"hello"}},
                      EditCase{"MaxLinesOneWrapLosesTheWord",
                               1,
                               std::string(64, 'x') + " wordyz",
                               1,
                               {std::string(64, 'x') + " "}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(EditorTest, PromptsAndLabelsAtTheirRows) {
  Type("first\rsecond\r/M\r");
  door.EditMessage();
  EXPECT_EQ(Row(3), "You have 4 lines allowed for your message");
  EXPECT_EQ(Row(4), "Press enter to finish a line.  /M and <ENTER> to exit to the command menu");
  EXPECT_EQ(Row(5), "...You may begin");
  EXPECT_EQ(Row(6), "Line 1:first");
  EXPECT_EQ(Row(7), "Line 2:second");
  EXPECT_EQ(console.screen.At(6, 1).fg, 4);  // label red
  EXPECT_EQ(console.screen.At(6, 8).fg, 3);  // text cyan
  EXPECT_EQ(console.screen.At(3, 1).fg, 14);
  // The caller's terminal is placed the same way.
  EXPECT_NE(serial.sent.find("\x1b[6;1fLine 1:"), std::string::npos);
  EXPECT_NE(serial.sent.find("\x1b[8;1fLine 3:"), std::string::npos);
}

TEST_F(EditorTest, WrappedWordStartsTheNextLineAfterItsLabel) {
  const std::string full = std::string(64, 'x') + " wordy";  // 70 characters
  Type("first\r" + full + "z\r/M\r");
  door.EditMessage();
  const Message& message = door.session.MessageLines;
  EXPECT_EQ(message.Entered(),
            (std::vector<std::string>{"first", std::string(64, 'x') + " ", "wordyz"}));
  EXPECT_EQ(Row(7), "Line 2:" + std::string(64, 'x'));
  EXPECT_EQ(Row(8), "Line 3:wordyz");
}

TEST_F(EditorTest, MaxLinesAtTheSixteenBitLimit) {
  // A hand-edited gvtacbrd.cfg may hold any 16-bit MaxLines; the editor's loops must
  // still end, and the first lines go where they always go.
  door.session.Config.MaxLines = 32767;
  door.session.MessageLines = Message::Blank(32767);
  Type("first\rsecond/M\r");
  door.EditMessage();
  EXPECT_EQ(door.session.MessageLines.Entered(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(Row(3), "You have 32767 lines allowed for your message");
  EXPECT_EQ(Row(6), "Line 1:first");
}

TEST_F(EditorTest, FirstEditAsksNothing) {
  door.session.MessageSaved = 1;
  Type("hi\r/M\r");
  door.EditMessage();
  EXPECT_FALSE(ScreenHas("If you continue"));
  EXPECT_EQ(door.session.MessageLines.count, 1);
  EXPECT_EQ(door.session.MessageSaved, 0);
}

TEST_F(EditorTest, DecliningTheConfirmationChangesNothing) {
  for (std::string key : {"n", "N", "\r", " "}) {
    Enter({"old one", "old two"});
    door.session.MessageSaved = 1;
    Type(key + "new\r/M\r");
    door.EditMessage();
    EXPECT_EQ(Row(3), "If you continue, you will erase the current message Continue (Y/N)");
    EXPECT_EQ(console.screen.At(3, 1).fg, 4);
    EXPECT_EQ(console.screen.At(3, 53).fg, 9);
    EXPECT_EQ(door.session.MessageLines.Entered(),
              (std::vector<std::string>{"old one", "old two"}));
    EXPECT_EQ(door.session.MessageSaved, 1);
    EXPECT_FALSE(ScreenHas("...You may begin"));
    serial.input.clear();
  }
}

TEST_F(EditorTest, ConfirmedEditStartsAfreshAndAllowsANewSave) {
  for (std::string key : {"y", "Y"}) {
    Enter({"old one", "old two", "old three"});
    door.session.MessageSaved = 1;
    Type(key + "new/M\r");
    door.EditMessage();
    const Message& message = door.session.MessageLines;
    EXPECT_EQ(message.count, 1);
    EXPECT_EQ(message.lines, (std::vector<std::string>{"new", "", "", ""}));
    EXPECT_EQ(door.session.MessageSaved, 0);
    EXPECT_EQ(Row(6), "Line 1:new/M");  // the marker was typed, so it was shown
  }
}

TEST_F(EditorTest, CarrierLostWhileTypingEndsWithoutACount) {
  Enter({});
  door.session.MessageLines.count.reset();
  Type("abc");
  clock.At(clock.SecondsSinceMidnight() + 5, [this] { serial.carrier = false; });
  EXPECT_THROW(door.EditMessage(), ProgramEnd);
  EXPECT_FALSE(door.session.MessageLines.count.has_value());
  EXPECT_EQ(serial.closes, 1);
  EXPECT_FALSE(ScreenHas("Thanks for using Tacboard for Gavelin"));
}

TEST_F(EditorTest, TimeOverWhileTypingShowsTheClosingScreen) {
  Type("abc");
  EXPECT_THROW(door.EditMessage(), ProgramEnd);
  EXPECT_FALSE(door.session.MessageLines.count.has_value());
  EXPECT_TRUE(ScreenHas("Thanks for using Tacboard for Gavelin"));
}

TEST_F(EditorTest, ChecksBetweenLinesRedrawTheTimeThenEndOnTheLostLine) {
  // The minute turns, the line drops and the time runs out all at once: the time left
  // is redrawn first, and the lost line wins over the closing screen.
  Type("abc");
  size_t sentBefore = 0;
  clock.At(36059.5, [&] {  // rounded to whole seconds, the next minute
    serial.carrier = false;
    terminal.settings.SessionEnd = MinutesNow(clock) - 1;
    sentBefore = serial.sent.size();
  });
  EXPECT_THROW(door.EditMessage(), ProgramEnd);
  ASSERT_NE(sentBefore, 0u);
  EXPECT_NE(serial.sent.find("TL:", sentBefore), std::string::npos);
  EXPECT_FALSE(ScreenHas("Thanks for using Tacboard for Gavelin"));
  EXPECT_EQ(serial.closes, 1);
}

}  // namespace
}  // namespace tac::testing
