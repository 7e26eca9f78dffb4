// What the sysop reads on standard output from gvhost message show and history in their
// text forms, for each state of the message and for names of different lengths.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "board/history_entry.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using board::EncodeHistoryLine;
using board::HistoryEntry;
using board::MessageChange;

using e2e::RunGvhost;
using testing::WriteFileBytes;

// One state of the board's files and what `message show` prints for it.
struct ShowCase {
  const char* name;
  char useDefault;                 // the configuration's Y/N
  std::optional<std::string> dft;  // gvtacbrd.dft's bytes; none: no file
  std::optional<StatusRecord> status;
  std::vector<std::string> text;
  const char* expected;
};

void PrintTo(const ShowCase& c, std::ostream* out) {
  *out << c.name;
}

StatusRecord Shown(StatusRecord status, int16_t times, bool expired) {
  status.TimesShown = times;
  status.Expired = expired ? 1 : 0;
  return status;
}

const ShowCase kShowCases[] = {
    {"NoneWithTheDefaultMessage",
     'Y',
     "\xC9\xCD\xBB Welcome from the sysop!\r\nCall again\r\n",
     std::nullopt,
     {},
     "none: the default message is shown\n"
     "  \u2554\u2550\u2557 Welcome from the sysop!\n"
     "  Call again\n"},
    {"NoneWithTheBuiltInDefault",
     'Y',
     "",
     std::nullopt,
     {},
     "none: the default message is shown\n"
     "  This message was sent by me:\n"
     "  Sorry, no messages... why don't you leave one?\n"},
    {"NoneWithNoDefaultShown",
     'N',
     "Welcome from the sysop!\r\n",
     std::nullopt,
     {},
     "none: callers are shown no message\n"},
    {"Current",
     'Y',
     "Welcome from the sysop!\r\n",
     Shown(testing::PresentMessage("Ann Caller", true, 1), 2, false),
     {"Hello there"},
     "current, shown 2 of 11 times\n"
     "sent by: Ann Caller\n"
     "  Hello there\n"},
    {"CurrentSecret",
     'Y',
     std::nullopt,
     Shown(testing::PresentMessage("Bob Smith", false, 1), 0, false),
     {"unsigned"},
     "current, shown 0 of 11 times\n"
     "sent by: ?????????? (secret)\n"
     "  unsigned\n"},
    {"ExpiredWithTheDefaultMessage",
     'Y',
     "Welcome from the sysop!\r\n",
     Shown(testing::PresentMessage("Ann Caller", true, 1), 11, true),
     {"old news"},
     "expired after 11 showings: the default message is shown\n"
     "sent by: Ann Caller\n"
     "  old news\n"
     "default message:\n"
     "  Welcome from the sysop!\n"},
    {"ExpiredWithNoDefaultShown",
     'N',
     std::nullopt,
     Shown(testing::PresentMessage("Ann Caller", true, 1), 11, true),
     {"old news"},
     "expired after 11 showings: callers are shown no message\n"
     "sent by: Ann Caller\n"
     "  old news\n"},
};

class MessageShowText : public ::testing::TestWithParam<ShowCase> {};

TEST_P(MessageShowText, PrintsWhatCallersAreShown) {
  const ShowCase& c = GetParam();
  testing::TempDir dir;
  ConfigRecord config;
  config.BbsName = "Night Owl BBS";
  config.ShowLimit = 10;
  config.UseDefault = c.useDefault;
  testing::BoardFiles files;
  files.Config(config).Status(c.status.value_or(StatusRecord{}));
  if (!c.text.empty()) files.Text(c.text);
  if (c.dft) WriteFileBytes("gvtacbrd.dft", *c.dft);
  const e2e::Outcome shown = RunGvhost({"message", "show"});
  EXPECT_TRUE(e2e::ExitedWith(shown.status, 0)) << shown.err;
  EXPECT_EQ(shown.out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(States, MessageShowText, ::testing::ValuesIn(kShowCases),
                         [](const auto& c) { return std::string(c.param.name); });

HistoryEntry Entry(int64_t id, std::optional<int> node, const std::string& author, bool shown,
                   MessageChange change, std::vector<std::string> lines) {
  HistoryEntry entry;
  entry.Id = id;
  entry.Time = "2027-01-0" + std::to_string(id % 10) + "T21:04:00Z";
  entry.Change = change;
  entry.Node = node;
  entry.Program = node ? "gvtacbrd" : "gvhost";
  entry.By = author;
  entry.Author = author;
  entry.NameShown = shown;
  entry.Lines = std::move(lines);
  return entry;
}

// The columns line up under a header whatever the names' lengths: each as wide as the
// widest value shown (a CP437 letter counting as one), the first line of text last.
TEST(MessageHistoryText, AHeaderAndColumnsAsWideAsTheirWidestValue) {
  testing::TempDir dir;
  testing::BoardFiles().Config(ConfigRecord{}).Status(StatusRecord{});
  WriteFileBytes(
      "gvtacbrd.his",
      EncodeHistoryLine(Entry(1, 1, "Ann", true, MessageChange::kSave, {"first"})) +
          EncodeHistoryLine(Entry(2, 12, "A Caller With A Long Name", false, MessageChange::kSave,
                                  {"\xC9\xCD\xBB second"})) +
          EncodeHistoryLine(Entry(3, std::nullopt, "J\x81rgen", true, MessageChange::kRemove, {})) +
          EncodeHistoryLine(
              Entry(10, std::nullopt, "Ann", true, MessageChange::kRestore, {"first"})));
  const char* expected =
      "ID  TIME                  NODE  AUTHOR                     NAME    CHANGE   FIRST LINE\n"
      "1   2027-01-01T21:04:00Z  1     Ann                        shown   save     first\n"
      "2   2027-01-02T21:04:00Z  12    A Caller With A Long Name  secret  save     "
      "\u2554\u2550\u2557 second\n"
      "3   2027-01-03T21:04:00Z  -     J\u00fcrgen                     shown   remove\n"
      "10  2027-01-00T21:04:00Z  -     Ann                        shown   restore  first\n";
  const e2e::Outcome all = RunGvhost({"message", "history"});
  EXPECT_TRUE(e2e::ExitedWith(all.status, 0)) << all.err;
  EXPECT_EQ(all.out, expected);

  // The widths follow the entries shown, the header always first.
  const e2e::Outcome last = RunGvhost({"message", "history", "--last", "1"});
  EXPECT_EQ(last.out,
            "ID  TIME                  NODE  AUTHOR  NAME   CHANGE   FIRST LINE\n"
            "10  2027-01-00T21:04:00Z  -     Ann     shown  restore  first\n");
  const e2e::Outcome none = RunGvhost({"message", "history", "--author", "nobody"});
  EXPECT_EQ(none.out, "ID  TIME  NODE  AUTHOR  NAME  CHANGE  FIRST LINE\n");
}

// A message from another BBS: `show` names that BBS and the MSGID in every form, and the
// history gives the two columns of origin only where an entry listed has one.
TEST(MessageHistoryText, AMessageFromAnotherBbsShowsItsBbsAndMsgid) {
  testing::TempDir dir;
  ConfigRecord config;
  config.BbsName = "Night Owl BBS";
  config.ShowLimit = 10;
  config.UseDefault = 'Y';
  testing::BoardFiles()
      .Config(config)
      .Status(testing::PresentMessage("Zoe Far", true, 1))
      .Text({"Hello from afar"});
  HistoryEntry taken =
      Entry(2, std::nullopt, "Zoe Far", true, MessageChange::kSave, {"Hello from afar"});
  taken.By = "Far Away BBS";
  taken.Origin = board::NetworkOrigin{{21, 1, 102, 0}, 0x2A, "Far Away BBS"};
  WriteFileBytes("gvtacbrd.his",
                 EncodeHistoryLine(Entry(1, 1, "Ann", true, MessageChange::kSave, {"first"})) +
                     EncodeHistoryLine(taken));

  const e2e::Outcome shown = RunGvhost({"message", "show"});
  EXPECT_TRUE(e2e::ExitedWith(shown.status, 0)) << shown.err;
  EXPECT_EQ(shown.out,
            "current, shown 0 of 11 times\n"
            "sent by: Zoe Far\n"
            "from another BBS: Far Away BBS, MSGID 21:1/102 0000002a\n"
            "  Hello from afar\n");
  const e2e::Outcome json = RunGvhost({"message", "show", "--format", "json"});
  EXPECT_NE(json.out.find(",\"bbs\":\"Night Owl BBS\",\"origin\":\"21:1/102\","
                          "\"origin_bbs\":\"Far Away BBS\",\"msgid\":\"21:1/102 0000002a\"}\n"),
            std::string::npos)
      << json.out;
  const e2e::Outcome html = RunGvhost({"message", "show", "--format", "html"});
  EXPECT_NE(html.out.find("It came from another BBS: <span class=\"author\">Far Away BBS</span>"),
            std::string::npos)
      << html.out;

  const e2e::Outcome all = RunGvhost({"message", "history"});
  EXPECT_EQ(
      all.out,
      "ID  TIME                  NODE  AUTHOR   NAME   CHANGE  ORIGIN BBS    MSGID            "
      "  FIRST LINE\n"
      "1   2027-01-01T21:04:00Z  1     Ann      shown  save    -             -                "
      "  first\n"
      "2   2027-01-02T21:04:00Z  -     Zoe Far  shown  save    Far Away BBS  21:1/102 0000002a"
      "  Hello from afar\n");
  EXPECT_EQ(
      RunGvhost({"message", "history", "--last", "1"}).out,
      "ID  TIME                  NODE  AUTHOR   NAME   CHANGE  ORIGIN BBS    MSGID            "
      "  FIRST LINE\n"
      "2   2027-01-02T21:04:00Z  -     Zoe Far  shown  save    Far Away BBS  21:1/102 0000002a"
      "  Hello from afar\n");
  // A listing of this BBS's own entries alone is as it always was.
  EXPECT_EQ(RunGvhost({"message", "history", "--author", "ann"}).out,
            "ID  TIME                  NODE  AUTHOR  NAME   CHANGE  FIRST LINE\n"
            "1   2027-01-01T21:04:00Z  1     Ann     shown  save    first\n");

  // Its text changed by hand, it is no longer the message that came.
  WriteFileBytes("gvtacbrd.txt", "Hello from here\r\n");
  EXPECT_EQ(RunGvhost({"message", "show"}).out,
            "current, shown 0 of 11 times\n"
            "sent by: Zoe Far\n"
            "  Hello from here\n");
}

}  // namespace
}  // namespace tac
