// The door's message work end to end: gvtacbrd started by hand on a console pty, the
// sysop at the keyboard writing, reviewing, saving and sending messages.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/history_file.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/dos_text.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using board::HistoryEntry;
using board::MessageChange;
using board::ReadHistory;

using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kMenu = "Q]  Abort and quit back to BBS";

// A working directory set up as gvtacset would leave it, with a user index of four
// names, and a door started in it by hand for "Ann Caller".
class DoorE2e : public ::testing::Test {
 protected:
  DoorE2e() {
    config.AllowSecret = 'N';
    config.IdleMinutes = 60;
    config.WorkPath = FixedText(dir.path() + "/", 60);
    config.DisplayPath = FixedText(dir.path() + "/DISP\\", 60);
    std::filesystem::create_directory("disp");
    WriteFileBytes("gvtacbrd.dat", std::string(39, '\0'));
    std::string index;
    for (std::string name : {"SAM SYSOP", "ANN CALLER", "BOB SMITH", "Carol"}) {
      index += static_cast<char>(name.size());
      index += FixedText(name, 30);
    }
    WriteFileBytes("GVUSERS.PTR", index);
  }

  void Start() {
    WriteConfig();
    Launch();
  }
  void WriteConfig() { testing::WriteConfigFile("gvtacbrd.cfg", config); }
  void Launch() {
    e2e::E2eOptions options;
    options.program = "gvtacbrd";
    if (!wrapper.empty()) {
      options.program = wrapper.front();
      options.args.assign(wrapper.begin() + 1, wrapper.end());
      options.args.push_back(e2e::ProgramPath("gvtacbrd"));
    }
    options.work_dir = dir.path();
    // The door's pauses (a second after every save, two after a failed look-up) pass 60
    // times faster; the session's hour and the idle limit still last well beyond a test.
    options.faketime = fast && e2e::FaketimeAvailable();
    s = std::make_unique<e2e::E2eSession>(options);
    ASSERT_TRUE(s->WaitForLocal("What is your name?")) << s->Dump();
    s->TypeLocal("Ann Caller\r");
    ASSERT_TRUE(s->WaitForLocal(kMenu)) << s->Dump();
  }

  // Types a menu key and waits until its screen has replaced the menu and shows `shown`.
  void MenuKey(std::string_view key, std::string_view shown) {
    ASSERT_TRUE(s->TypeLocal(key));
    ASSERT_TRUE(s->WaitUntil([&] {
      return !s->LocalScreen().Contains(kMenu) && s->LocalScreen().Contains(shown);
    })) << "after "
        << key << ", waiting for " << shown << "\n"
        << s->Dump();
  }
  // Types keys; Sent() then looks at what the console was sent after them. Texts shown
  // only during a pause are looked for there: the next screen may already have replaced
  // them when a test looks.
  void TypeMarked(std::string_view keys) {
    mark = s->LocalRaw().size();
    ASSERT_TRUE(s->TypeLocal(keys));
  }
  bool Sent(std::string_view text) {
    return s->WaitUntil([&] { return s->LocalRaw().find(text, mark) != std::string::npos; });
  }
  // Types keys and waits for the menu to come back.
  void BackToMenu(std::string_view keys) {
    ASSERT_TRUE(s->TypeLocal(keys));
    ASSERT_TRUE(s->WaitForLocal(kMenu)) << s->Dump();
  }
  // Each line typed once its label is shown, the last one bringing back the menu.
  void Edit(const std::vector<std::string>& lines) {
    MenuKey("e", "...You may begin");
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_TRUE(s->WaitForLocal("Line " + std::to_string(i + 1) + ":")) << s->Dump();
      ASSERT_TRUE(s->TypeLocal(lines[i] + "\r"));
    }
    ASSERT_TRUE(s->WaitForLocal(kMenu)) << s->Dump();
  }
  // The rows of the review screen under its heading, up to the key prompt.
  std::vector<std::string> Review() {
    MenuKey("r", "Press any key to continue...");
    std::vector<std::string> rows;
    const e2e::VtScreen& screen = s->LocalScreen();
    int first = screen.FindRow("This is the current message:");
    int last = screen.FindRow("Press any key to continue...");
    // The listing ends with an empty row before the prompt.
    for (int r = first + 1; first != 0 && r < last - 1; ++r) rows.push_back(screen.RowText(r));
    if (first == 0) rows.push_back(screen.RowText(screen.FindRow("You still need")));
    BackToMenu(" ");
    return rows;
  }
  void SavePublic() {
    MenuKey("s", "Do you want to save this message? (Y/N)");
    TypeMarked("y");
    ASSERT_TRUE(Sent("Message saved")) << s->Dump();
    ASSERT_TRUE(s->WaitForLocal(kMenu)) << s->Dump();
  }
  std::vector<std::string> Files(const std::string& path) const {
    auto names = testing::ListDirectory(path);
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir dir;
  ConfigRecord config = testing::SampleConfig();
  bool fast = true;
  std::vector<std::string> wrapper;  // a program the door is started through
  size_t mark = 0;
  std::unique_ptr<e2e::E2eSession> s;
};

std::string StatusBytes(std::string_view author, char nameShown, int16_t lines) {
  std::string r = FixedText(author, 30);
  r += nameShown;
  r += std::string(5, '\0');  // Expired, TimesShown, FirstSeen, Spare
  r += '\1';
  r += static_cast<char>(lines);
  r += '\0';
  return r;
}

TEST_F(DoorE2e, WriteReviewSaveAndShow) {
  Start();
  const std::string xs(64, 'x');
  MenuKey("e", "...You may begin");
  ASSERT_TRUE(s->WaitForLocal("Line 1:"));
  s->TypeLocal("first\r");
  ASSERT_TRUE(s->WaitForLocal("Line 2:"));
  s->TypeLocal(xs + " wordyz");  // the z does not fit: "wordy" goes on with it
  ASSERT_TRUE(s->WaitForLocal("Line 3:wordyz")) << s->Dump();
  EXPECT_EQ(s->LocalScreen().RowText(8), "Line 3:wordyz");
  EXPECT_EQ(TrimTrailingBlanks(s->LocalScreen().RowText(7)), "Line 2:" + xs);
  s->TypeLocal("\r");
  ASSERT_TRUE(s->WaitForLocal("Line 4:"));
  BackToMenu("/M\r");

  // The line shortened by the wrap keeps its blank (a written blank stays in the row).
  EXPECT_EQ(Review(),
            (std::vector<std::string>{"Line 1:first", "Line 2:" + xs + " ", "Line 3:wordyz"}));
  SavePublic();
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), StatusBytes("Ann Caller", 1, 3));
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "first\r\n" + xs + " \r\nwordyz\r\n");
  EXPECT_EQ(Files(dir.path()),
            (std::vector<std::string>{"GVUSERS.PTR", "disp", "gvtacbrd.cfg", "gvtacbrd.dat",
                                      "gvtacbrd.his", "gvtacbrd.lck", "gvtacbrd.txt"}));

  const e2e::VtScreen& screen = s->LocalScreen();
  int heading = screen.FindRow("Previous Message:");
  ASSERT_NE(heading, 0) << s->Dump();
  EXPECT_EQ(screen.RowText(heading + 1), "first");
  EXPECT_EQ(screen.RowText(heading + 2), xs + " ");
  EXPECT_EQ(screen.RowText(heading + 3), "wordyz");
  EXPECT_TRUE(screen.Contains("Sysop info: Message author is Ann Caller"));
}

TEST_F(DoorE2e, SecretPostSecondSaveAndNewMessage) {
  config.AllowSecret = 'y';
  Start();
  Edit({"secret words", "/M"});
  MenuKey("s", "Do you want to save this message? (Y/N)");
  s->TypeLocal("y");
  ASSERT_TRUE(s->WaitForLocal("You are allowed to post secretly, do you wish to do so? (Y/N)"));
  TypeMarked("y");
  ASSERT_TRUE(Sent("Message saved"));
  ASSERT_TRUE(s->WaitForLocal(kMenu));
  const std::string saved = ReadFileBytes("gvtacbrd.dat");
  EXPECT_EQ(saved, StatusBytes("Ann Caller", 0, 1));
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "secret words\r\n");

  // A second S only answers; the files are not written again (the menu shows what the
  // text file holds).
  WriteFileBytes("gvtacbrd.txt", "changed by hand\r\n");
  TypeMarked("s");
  ASSERT_TRUE(Sent("Message saved"));
  ASSERT_TRUE(s->WaitForLocal("changed by hand")) << s->Dump();
  EXPECT_EQ(s->LocalRaw().find("Do you want", mark), std::string::npos);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "changed by hand\r\n");
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), saved);

  // A confirmed E starts a new message that can be saved again.
  MenuKey("e", "If you continue, you will erase the current message Continue (Y/N)");
  s->TypeLocal("y");
  ASSERT_TRUE(s->WaitForLocal("Line 1:"));
  BackToMenu("public now/M\r");
  MenuKey("s", "Do you want to save this message? (Y/N)");
  s->TypeLocal("y");
  ASSERT_TRUE(s->WaitForLocal("post secretly"));
  TypeMarked("n");
  ASSERT_TRUE(Sent("Message saved"));
  ASSERT_TRUE(s->WaitForLocal(kMenu));
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), StatusBytes("Ann Caller", 1, 1));
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "public now\r\n");
}

TEST_F(DoorE2e, SavingOffUntilTheSysopsO) {
  config.SavingOff = 1;
  Start();
  Edit({"held back", "/M"});
  MenuKey("s", "The Sysop will not allow saving of public messages at this time");
  EXPECT_FALSE(s->LocalScreen().Contains("Do you want"));
  BackToMenu(" ");
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), std::string(39, '\0'));
  EXPECT_FALSE(std::filesystem::exists("gvtacbrd.txt"));

  s->TypeLocal("o");  // shows nothing
  SavePublic();
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "held back\r\n");
  EXPECT_EQ(ReadFileBytes("gvtacbrd.cfg")[236], '\1');
}

TEST_F(DoorE2e, Telegrams) {
  config.SavingOff = 1;  // telegrams are not public saves
  Start();
  Edit({"hello Bob", "see you", "/M"});
  s->TypeLocal("t");  // only the notice changes
  ASSERT_TRUE(s->WaitForLocal("Message will be saved as a telegram"));
  auto send = [&](std::string_view name, std::string_view shown) {
    MenuKey("s", "Please enter the callers name you wish to send the telegram to.");
    TypeMarked(std::string(name) + "\r");
    ASSERT_TRUE(Sent(shown)) << s->Dump();
  };

  send("bob smith", "Continue (y/n)");
  TypeMarked("y");
  ASSERT_TRUE(Sent("Telegram saved..."));
  ASSERT_TRUE(s->WaitForLocal(kMenu));
  const std::string first = ReadFileBytes("disp/3.BBS");
  std::vector<std::string> lines = SplitDosLines(first);
  ASSERT_EQ(lines.size(), 8u) << first;
  EXPECT_EQ(lines[0], "");
  EXPECT_TRUE(lines[1].starts_with("Tacboard for Gavelin BBS!  Telegram sent ")) << lines[1];
  // MM-DD-YYYY at HH:MM:SS
  const std::string when = lines[1].substr(41);
  ASSERT_EQ(when.size(), 22u) << when;
  EXPECT_EQ(when.substr(2, 1) + when.substr(5, 1) + when.substr(10, 4) + when.substr(16, 1) +
                when.substr(19, 1),
            "-- at ::");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
            (std::vector<std::string>{"by Ann Caller", "Start:", "hello Bob", "see you",
                                      "Stop:", "\x10"}));
  EXPECT_EQ(first, JoinDosLines(lines));

  send("Bob Smith", "Continue (y/n)");
  TypeMarked("Y");
  ASSERT_TRUE(Sent("Telegram saved..."));
  ASSERT_TRUE(s->WaitForLocal(kMenu));
  const std::string both = ReadFileBytes("disp/3.BBS");
  ASSERT_EQ(both.substr(0, first.size()), first);
  EXPECT_EQ(SplitDosLines(both.substr(first.size())).size(), 8u);

  send("Nobody", "Cannot find Nobody please try again");
  ASSERT_TRUE(s->WaitForLocal(kMenu));
  std::filesystem::remove("GVUSERS.PTR");
  send("Bob Smith", "Please tell your sysop the path configuration is incorrect... telegram");
  EXPECT_TRUE(Sent("cannot be sent..."));
  ASSERT_TRUE(s->WaitForLocal(kMenu));
  std::filesystem::create_directory("GVUSERS.PTR");
  send("Bob Smith", "Please tell your sysop the path configuration is incorrect... telegram");
  ASSERT_TRUE(s->WaitForLocal(kMenu));

  EXPECT_EQ(ReadFileBytes("disp/3.BBS"), both);
  EXPECT_EQ(Files("disp"), std::vector<std::string>{"3.BBS"});
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), std::string(39, '\0'));
  EXPECT_FALSE(std::filesystem::exists("gvtacbrd.txt"));
}

TEST_F(DoorE2e, ReactivationKeepsEveryOtherByte) {
  std::string status = StatusBytes("Old Author", 1, 2);
  status[31] = 1;     // expired
  status[32] = 12;    // shown 12 times
  status[34] = 1;     // first viewer told
  status[35] = 0x33;  // spare
  WriteFileBytes("gvtacbrd.dat", status + "more");
  WriteFileBytes("gvtacbrd.txt", "old line one\r\nold line two\r\n");
  Start();
  ASSERT_TRUE(s->LocalScreen().Contains("This message is EXPIRED")) << s->Dump();
  s->TypeLocal("!");
  ASSERT_TRUE(s->WaitUntil([&] {
    return !s->LocalScreen().Contains("This message is EXPIRED") &&
           s->LocalScreen().Contains(kMenu);
  })) << s->Dump();
  EXPECT_TRUE(s->LocalScreen().Contains("old line two"));
  std::string expected = status;
  expected[31] = 0;
  expected[32] = 1;
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), expected + "more");
  // The revival is entered in the history, by the sysop at the keyboard.
  const std::vector<HistoryEntry> history = ReadHistory("gvtacbrd.his").Entries;
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].Change, MessageChange::kRevive);
  EXPECT_EQ(history[0].Program, "gvtacbrd");
  EXPECT_EQ(history[0].By, "Ann Caller");
  EXPECT_EQ(history[0].Author, "Old Author");
  EXPECT_EQ(history[0].Lines, (std::vector<std::string>{"old line one", "old line two"}));
}

// A save that cannot be written ends in the error report and leaves the old message.
class FailedSave : public DoorE2e, public ::testing::WithParamInterface<const char*> {};

TEST_P(FailedSave, OldPairUnchanged) {
  const std::string how = GetParam();
  const std::string oldStatus = StatusBytes("Old Author", 1, 1) + "tail";
  WriteFileBytes("gvtacbrd.dat", oldStatus);
  WriteFileBytes("gvtacbrd.txt", "old\r\n");
  std::string report;
  if (how == "ReadOnlyDirectory") {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
    Start();
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    report = "Error  70 ";
  } else {
    // The door runs under a file-size limit with SIGXFSZ as the system leaves it: the
    // door itself turns the signal into an ordinary failed write.
    wrapper = {"/usr/bin/prlimit", "--fsize=16"};
    Start();
    report = "Error  61 ";
  }
  Edit({"this new message is too long to be written", "/M"});
  MenuKey("s", "Do you want to save this message? (Y/N)");
  TypeMarked("y");
  EXPECT_TRUE(Sent(report)) << s->Dump();
  EXPECT_TRUE(e2e::ExitedWith(s->WaitExit(), 1));
  EXPECT_EQ(s->LocalRaw().find("Message saved", mark), std::string::npos);
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), oldStatus);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "old\r\n");
  EXPECT_EQ(Files(dir.path()),
            (std::vector<std::string>{"GVUSERS.PTR", "disp", "gvtacbrd.cfg", "gvtacbrd.dat",
                                      "gvtacbrd.lck", "gvtacbrd.txt"}));
  // The terminal is handed back as on any other way out.
  const auto now = s->ConsoleTermios();
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(now->c_lflag, s->ConsoleTermiosAtStart().c_lflag);
}

INSTANTIATE_TEST_SUITE_P(Ways, FailedSave, ::testing::Values("FullDisk", "ReadOnlyDirectory"),
                         [](const auto& param) { return std::string(param.param); });

// The ways the editor ends, seen in the review.
struct EditorCase {
  const char* name;
  int16_t maxLines;
  std::vector<std::string> typed;
  std::vector<std::string> reviewed;
};

void PrintTo(const EditorCase& c, std::ostream* out) {
  *out << c.name;
}

class EditorEnd : public DoorE2e, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(EditorEnd, Review) {
  const EditorCase& c = GetParam();
  config.MaxLines = c.maxLines;
  Start();
  Edit(c.typed);
  EXPECT_EQ(Review(), c.reviewed);
}

const char kNoMessage[] = "You still need to enter a message, select <E> at the main menu";

INSTANTIATE_TEST_SUITE_P(
    Table, EditorEnd,
    ::testing::Values(
        EditorCase{"MarkerAlone", 4, {"/M"}, {kNoMessage}},
        EditorCase{"LowerMarkerAlone", 4, {"/m"}, {kNoMessage}},
        EditorCase{"WordThenMarker", 4, {"one", "two/M"}, {"Line 1:one", "Line 2:two"}},
        EditorCase{"WordBlankMarker", 4, {"one", "two /m"}, {"Line 1:one", "Line 2:two "}},
        EditorCase{"MarkerInsideIsText", 4, {"a/Mb", "x/N", "/M"}, {"Line 1:a/Mb", "Line 2:x/N"}},
        EditorCase{"MaxLinesThree", 3, {"a", "", "c"}, {"Line 1:a", "Line 2:", "Line 3:c"}},
        EditorCase{"MaxLinesOne", 1, {"only"}, {"Line 1:only"}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tac
