// Several nodes sharing one message: real doors, viewers and gvtacset started at once in
// node directories whose gvtacbrd.* are symbolic links to one shared set, some of them
// stopped or killed in the middle of a save.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/history_file.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/dos_text.h"
#include "records/file_lock.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/support/board_files.h"
#include "tests/support/crc32_text.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using board::HistoryContents;
using board::ReadHistory;

using namespace std::chrono_literals;
using testing::ListDirectory;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kMenu = "Q]  Abort and quit back to BBS";
const std::string kPrompt = "Press any key to continue...";
// What the shared directory holds between changes: no scratch file, no marker.
const std::vector<std::string> kSharedFiles = {"GVUSERS.PTR", "gvtacbrd.cfg", "gvtacbrd.dat",
                                               "gvtacbrd.lck", "gvtacbrd.txt"};
// And once a change of the message has been entered in the history.
const std::vector<std::string> kSharedFilesWithHistory = {
    "GVUSERS.PTR", "gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.his", "gvtacbrd.lck", "gvtacbrd.txt"};

// The pair on disk, as a caller would be shown it.
struct Pair {
  std::string author;  // without trailing blanks
  std::string text;    // the bytes of gvtacbrd.txt
  int16_t timesShown = 0;
  int16_t lineCount = 0;
  bool operator==(const Pair&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pair& pair) {
  return out << "{" << pair.author << ", " << e2e::Printable(pair.text) << ", shown "
             << pair.timesShown << ", lines " << pair.lineCount << "}";
}

// A door started by hand in a node directory, for one caller.
class DoorNode {
 public:
  DoorNode(const std::string& dir, const std::string& name, std::vector<std::string> env = {},
           const std::string& speed = "") {
    e2e::E2eOptions options;
    options.program = "gvtacbrd";
    options.work_dir = dir;
    options.env = std::move(env);
    // The door's pauses pass faster; the lock's wait ends by a kernel timer that faketime
    // leaves alone, so it still lasts its 5 real seconds.
    options.faketime = !speed.empty() && e2e::FaketimeAvailable();
    options.faketime_spec = "+0 " + speed;
    s = std::make_unique<e2e::E2eSession>(options);
    EXPECT_TRUE(s->WaitForLocal("What is your name?")) << s->Dump();
    s->TypeLocal(name + "\r");
    EXPECT_TRUE(s->WaitForLocal(kMenu)) << s->Dump();
  }

  // Writes a one-line message (confirming that the one of the last round is erased).
  void Edit(const std::string& line) {
    Marked("e");
    if (edited_) {
      ASSERT_TRUE(SentSinceMark("Continue (Y/N)")) << s->Dump();
      s->TypeLocal("y");
    }
    edited_ = true;
    ASSERT_TRUE(s->WaitForLocal("Line 1:")) << s->Dump();
    s->TypeLocal(line + "\r");
    ASSERT_TRUE(s->WaitForLocal("Line 2:")) << s->Dump();
    s->TypeLocal("/M\r");
    ASSERT_TRUE(s->WaitForLocal(kMenu)) << s->Dump();
  }
  void AskToSave() {
    Marked("s");
    ASSERT_TRUE(SentSinceMark("Do you want to save this message? (Y/N)")) << s->Dump();
  }
  void Marked(std::string_view keys) {
    mark_ = s->LocalRaw().size();
    s->TypeLocal(keys);
  }
  bool SentSinceMark(std::string_view text, std::chrono::milliseconds timeout = e2e::kWait) {
    return s->WaitUntil([&] { return s->LocalRaw().find(text, mark_) != std::string::npos; },
                        timeout);
  }
  bool ErrorShown() const { return s->LocalRaw().find("Error ", mark_) != std::string::npos; }

  std::unique_ptr<e2e::E2eSession> s;

 private:
  size_t mark_ = 0;
  bool edited_ = false;
};

class NodesE2e : public ::testing::Test {
 protected:
  NodesE2e() {
    std::filesystem::create_directory("shared");
    std::filesystem::create_directory("disp");
    ConfigRecord config = testing::SampleConfig();
    config.ShowLimit = 1000;
    config.AllowSecret = 'N';
    config.DoorMinutes = 30;
    config.IdleMinutes = 9;
    config.WorkPath = FixedText(dir.path() + "/shared/", 60);
    config.DisplayPath = FixedText(dir.path() + "/disp/", 60);
    testing::WriteConfigFile("shared/gvtacbrd.cfg", config);
    WritePair({"Old Author", "the old message\r\n", 0, 1});
    std::string index;
    for (std::string name : {"SAM SYSOP", "ANN CALLER", "BOB SMITH", "CAROL"}) {
      index += static_cast<char>(name.size());
      index += FixedText(name, 30);
    }
    WriteFileBytes("shared/GVUSERS.PTR", index);
  }

  // Node n's directory: links to the shared files (the text perhaps not there yet) and a
  // callers.tmp for a caller at the BBS machine, so the viewer opens no line.
  std::string Node(int n) { return testing::LocalNodeDirectory(dir.path(), n); }

  static void WritePair(const Pair& pair) {
    StatusRecord r;
    r.Author = FixedText(pair.author, 30);
    r.NameShown = 1;
    r.TimesShown = pair.timesShown;
    r.MsgPresent = 1;
    r.LineCount = pair.lineCount;
    testing::WriteStatusFile("shared/gvtacbrd.dat", r);
    WriteFileBytes("shared/gvtacbrd.txt", pair.text);
  }
  static Pair ReadPair() {
    const std::string bytes = ReadFileBytes("shared/gvtacbrd.dat");
    const StatusRecord r = DecodeStatus(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(bytes.size(), StatusRecord::kSize);
    EXPECT_EQ(r.MsgPresent, 1);
    EXPECT_EQ(r.Expired, 0);
    return {TrimTrailingBlanks(r.Author), ReadFileBytes("shared/gvtacbrd.txt"), r.TimesShown,
            r.LineCount};
  }
  std::unique_ptr<e2e::E2eSession> StartViewer(int node, std::vector<std::string> env = {},
                                               bool fast = false) {
    e2e::E2eOptions options;
    options.program = "tacshowr";
    options.work_dir = Node(node);
    options.env = std::move(env);
    options.faketime = fast && e2e::FaketimeAvailable();
    return std::make_unique<e2e::E2eSession>(options);
  }
  static void EndViewer(e2e::E2eSession& viewer) {
    viewer.TypeLocal("x");
    EXPECT_TRUE(e2e::ExitedWith(viewer.WaitExit(), 0)) << viewer.Dump();
  }

  testing::TempDir dir;
};

TEST_F(NodesE2e, TwoDoorsSavingAtOnceLeaveOneWholePairEachTime) {
  DoorNode ann(Node(1), "Ann Caller", {}, "x10");
  DoorNode bob(Node(2), "Bob Smith", {}, "x10");
  int annLast = 0;
  constexpr int kRounds = 30;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string annText = "Ann in round " + std::to_string(round);
    const std::string bobText = "Bob in round " + std::to_string(round);
    ann.Edit(annText);
    bob.Edit(bobText);
    ann.AskToSave();
    bob.AskToSave();
    // Both callers answer within a few microseconds of each other.
    ann.Marked("y");
    bob.Marked("y");
    ASSERT_TRUE(ann.SentSinceMark("Message saved")) << ann.s->Dump();
    ASSERT_TRUE(bob.SentSinceMark("Message saved")) << bob.s->Dump();
    ASSERT_TRUE(ann.s->WaitForLocal(kMenu)) << ann.s->Dump();
    ASSERT_TRUE(bob.s->WaitForLocal(kMenu)) << bob.s->Dump();
    EXPECT_FALSE(ann.ErrorShown()) << ann.s->Dump();
    EXPECT_FALSE(bob.ErrorShown()) << bob.s->Dump();

    const Pair pair = ReadPair();
    const Pair annPair{"Ann Caller", annText + "\r\n", 0, 1};
    const Pair bobPair{"Bob Smith", bobText + "\r\n", 0, 1};
    EXPECT_TRUE(pair == annPair || pair == bobPair) << pair;
    if (pair == annPair) ++annLast;
    EXPECT_EQ(ListDirectory(dir.path() + "/shared"), kSharedFilesWithHistory);
    // Both saves entered, in the order they landed: the last is the pair that stands.
    const HistoryContents history = ReadHistory("shared/gvtacbrd.his");
    ASSERT_EQ(history.Entries.size(), static_cast<size_t>(2 * round));
    EXPECT_EQ(history.Entries.back().Lines,
              (std::vector<std::string>{pair.text.substr(0, pair.text.size() - 2)}));
    EXPECT_EQ(history.Entries.back().Author, pair.author);
  }
  std::cout << "two doors saving at once: " << kRounds << " rounds, Ann's pair stood last "
            << annLast << " times, Bob's " << kRounds - annLast << "\n";
}

// A door stopped while it holds the lock, its save marked complete: the other door's save
// sleeps until the first has finished, then lands after it.
TEST_F(NodesE2e, ASaveWaitsForTheOneInProgress) {
  DoorNode ann(Node(1), "Ann Caller", {"TACBOARD_STOP_AT=save-marked"});
  DoorNode bob(Node(2), "Bob Smith");
  ann.Edit("Ann first");
  bob.Edit("Bob second");
  ann.AskToSave();
  ann.Marked("y");
  ASSERT_TRUE(ann.SentSinceMark("[stopped at save-marked]")) << ann.s->Dump();
  bob.AskToSave();
  bob.Marked("y");
  EXPECT_FALSE(bob.SentSinceMark("Message saved", 500ms)) << bob.s->Dump();
  // The marker holds the marking door's pid, the checksum of each new file beside its
  // name, and where the save's entry goes in the history (empty until now). It is a
  // symbolic link holding the lines, read and never followed, short enough to lie in its
  // inode.
  ASSERT_TRUE(std::filesystem::is_symlink("shared/gvtacbrd.sav"));
  const std::string marker = std::filesystem::read_symlink("shared/gvtacbrd.sav").string();
  const std::string pid = std::to_string(ann.s->pid());
  const auto checksum = [&](const std::string& file) {
    return testing::Crc32Text(ReadFileBytes("shared/" + file + ".new-" + pid));
  };
  EXPECT_EQ(marker.substr(0, marker.rfind(' ')), pid + "\n" + checksum("gvtacbrd.txt") + " txt\n" +
                                                     checksum("gvtacbrd.dat") + " dat\nhistory 0")
      << marker;
  EXPECT_LT(marker.size(), 60u) << marker;
  ann.s->Kill(SIGCONT);
  ASSERT_TRUE(ann.SentSinceMark("Message saved")) << ann.s->Dump();
  ASSERT_TRUE(bob.SentSinceMark("Message saved")) << bob.s->Dump();
  ASSERT_TRUE(bob.s->WaitForLocal(kMenu)) << bob.s->Dump();
  EXPECT_FALSE(ann.ErrorShown());
  EXPECT_FALSE(bob.ErrorShown());
  EXPECT_EQ(ReadPair(), (Pair{"Bob Smith", "Bob second\r\n", 0, 1}));
  EXPECT_EQ(ListDirectory(dir.path() + "/shared"), kSharedFilesWithHistory);
  const HistoryContents history = ReadHistory("shared/gvtacbrd.his");
  ASSERT_EQ(history.Entries.size(), 2u);
  EXPECT_EQ(history.Entries[0].By, "Ann Caller");
  EXPECT_EQ(history.Entries[1].By, "Bob Smith");
  // Ann's entry ended where her marker said.
  const std::string his = ReadFileBytes("shared/gvtacbrd.his");
  EXPECT_EQ(marker.substr(marker.rfind(' ') + 1), std::to_string(his.find('\n') + 1) + "\n");
}

class ViewersAtOnce : public NodesE2e, public ::testing::WithParamInterface<int> {};

TEST_P(ViewersAtOnce, EveryShowingIsCounted) {
  const int viewers = GetParam();
  int16_t expected = 0;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<e2e::E2eSession>> logons;
    for (int n = 1; n <= viewers; ++n) logons.push_back(StartViewer(n));
    int toldFirst = 0;
    for (auto& logon : logons) {
      ASSERT_TRUE(logon->WaitForLocal(kPrompt)) << logon->Dump();
      EXPECT_TRUE(logon->LocalScreen().Contains("This message was sent by: Old Author"));
      if (logon->LocalScreen().Contains("You are the first to see this message!")) ++toldFirst;
    }
    // One caller of the first round is the first to see it; nobody after.
    EXPECT_EQ(toldFirst, round == 1 ? 1 : 0);
    expected = static_cast<int16_t>(expected + viewers);
    EXPECT_EQ(ReadPair(), (Pair{"Old Author", "the old message\r\n", expected, 1}));
    for (auto& logon : logons) EndViewer(*logon);
  }
  EXPECT_EQ(ListDirectory(dir.path() + "/shared"), kSharedFiles);
}

INSTANTIATE_TEST_SUITE_P(Counts, ViewersAtOnce, ::testing::Values(2, 10));

// A viewer that has shown the old message is held up before its count while a door saves
// a new one: the door's pair stands, counted from 0 by the next logon.
TEST_F(NodesE2e, AViewerHeldUpWhileADoorSavesLeavesTheDoorsPair) {
  auto viewer = StartViewer(1, {"TACBOARD_STOP_AT=count"});
  ASSERT_TRUE(viewer->WaitForLocalRaw("[stopped at count]")) << viewer->Dump();
  EXPECT_TRUE(viewer->LocalScreen().Contains("the old message"));
  {
    DoorNode bob(Node(2), "Bob Smith", {}, "x10");
    bob.Edit("Bob's news");
    bob.AskToSave();
    bob.Marked("y");
    ASSERT_TRUE(bob.SentSinceMark("Message saved")) << bob.s->Dump();
    ASSERT_TRUE(bob.s->WaitForLocal(kMenu)) << bob.s->Dump();
  }
  viewer->Kill(SIGCONT);
  ASSERT_TRUE(viewer->WaitForLocal(kPrompt)) << viewer->Dump();
  EndViewer(*viewer);
  const Pair saved{"Bob Smith", "Bob's news\r\n", 0, 1};
  EXPECT_EQ(ReadPair(), saved);

  auto next = StartViewer(3);
  ASSERT_TRUE(next->WaitForLocal(kPrompt)) << next->Dump();
  EXPECT_TRUE(next->LocalScreen().Contains("Bob's news"));
  EndViewer(*next);
  EXPECT_EQ(ReadPair(), (Pair{"Bob Smith", "Bob's news\r\n", 1, 1}));
}

// Where a door is killed with SIGKILL during a save: stopped at a step of the save first,
// or at a random moment up to 15 ms after the caller's Y (five series of random moments).
struct KillPoint {
  const char* name;
  const char* step;   // nullptr: at random
  bool newPair;       // whether the save is complete at that step
  unsigned seed = 0;  // of the random moments
};

void PrintTo(const KillPoint& point, std::ostream* out) {
  *out << point.name;
}

class KilledSave : public NodesE2e, public ::testing::WithParamInterface<KillPoint> {};

// Each kill is followed by a viewer in another node, which must find the old pair or the
// new one, whole, and leave no scratch file.
TEST_P(KilledSave, LeavesTheOldOrTheNewPair) {
  const KillPoint& point = GetParam();
  constexpr int kTrials = 20;
  std::mt19937 random(point.seed);
  std::uniform_int_distribution<int> delayMs(0, 15);
  Pair current = ReadPair();
  int oldSeen = 0, newSeen = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const std::string text = "trial " + std::to_string(trial);
    {
      std::vector<std::string> env;
      if (point.step) env.push_back(std::string("TACBOARD_STOP_AT=") + point.step);
      DoorNode door(Node(1), "Ann Caller", env, "x60");
      door.Edit(text);
      door.AskToSave();
      door.Marked("y");
      if (point.step) {
        ASSERT_TRUE(door.SentSinceMark(std::string("[stopped at ") + point.step + "]"))
            << door.s->Dump();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
      }
      door.s->Kill(SIGKILL);
      ASSERT_TRUE(door.s->WaitExit().has_value());
    }
    const Pair saved{"Ann Caller", text + "\r\n", 0, 1};
    const Pair onDisk = ReadPair();
    auto viewer = StartViewer(2, {}, /*fast=*/true);
    ASSERT_TRUE(viewer->WaitForLocal(kPrompt)) << viewer->Dump();
    const Pair afterLogon = ReadPair();
    const std::string shown = viewer->LocalScreen().Text();
    EndViewer(*viewer);

    Pair expectedPair = current;
    if (point.step ? point.newPair : afterLogon.text == saved.text) expectedPair = saved;
    (expectedPair == saved ? newSeen : oldSeen)++;
    // What the viewer found: the pair whole, shown, and counted once.
    EXPECT_NE(shown.find("This message was sent by: " + expectedPair.author + "\n\n" +
                         expectedPair.text.substr(0, expectedPair.text.size() - 2)),
              std::string::npos)
        << shown;
    ++expectedPair.timesShown;
    EXPECT_EQ(afterLogon, expectedPair) << "on disk after the kill: " << onDisk;
    EXPECT_EQ(ListDirectory(dir.path() + "/shared"),
              newSeen > 0 ? kSharedFilesWithHistory : kSharedFiles);
    // The history agrees with the pair: the save is entered exactly when its pair stands.
    const HistoryContents history = ReadHistory("shared/gvtacbrd.his");
    EXPECT_EQ(history.BrokenLines, 0u);
    ASSERT_EQ(history.Entries.size(), static_cast<size_t>(newSeen));
    if (expectedPair.text == saved.text) {
      EXPECT_EQ(history.Entries.back().Lines, std::vector<std::string>{text});
      EXPECT_EQ(history.Entries.back().Author, "Ann Caller");
      EXPECT_EQ(history.Entries.back().Id, newSeen);
    }
    current = afterLogon;
  }
  std::cout << "doors killed " << point.name << ": " << kTrials
            << " trials, the viewer found the old pair " << oldSeen << " times, the new pair "
            << newSeen << " times\n";
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledSave,
                         ::testing::Values(KillPoint{"BeforeTheMarker", "save-scratch", false},
                                           KillPoint{"AfterTheMarker", "save-marked", false},
                                           KillPoint{"AfterTheEntry", "save-history-written", true},
                                           KillPoint{"AfterOneRename", "save-renamed-one", true},
                                           KillPoint{"AfterBothRenames", "save-renamed", true},
                                           KillPoint{"BeforeTheLockIsLetGo", "save-done", true},
                                           KillPoint{"AtRandom1", nullptr, false, 1},
                                           KillPoint{"AtRandom2", nullptr, false, 2},
                                           KillPoint{"AtRandom3", nullptr, false, 3},
                                           KillPoint{"AtRandom4", nullptr, false, 4},
                                           KillPoint{"AtRandom5", nullptr, false, 5}),
                         [](const auto& param) { return std::string(param.param.name); });

// A save marked complete whose program died before its renames: the next door, started
// in another node, finishes it before it reads the files, and shows the new message.
TEST_F(NodesE2e, ADoorStartFinishesAMarkedSave) {
  const std::string shared = dir.path() + "/shared/";
  StatusRecord r;
  r.Author = FixedText("Dead Caller", 30);
  r.NameShown = 1;
  r.MsgPresent = 1;
  r.LineCount = 1;
  testing::WriteStatusFile(shared + "gvtacbrd.dat.new-31337", r);
  WriteFileBytes(shared + "gvtacbrd.txt.new-31337", "saved just before the crash\r\n");
  WriteFileBytes(shared + "gvtacbrd.sav",
                 "31337\n" + shared + "gvtacbrd.txt\n" + shared + "gvtacbrd.dat\n");
  // And the scratch of another save that never got its marker.
  WriteFileBytes(shared + "gvtacbrd.txt.new-4711", "half a mess");

  DoorNode sysop(Node(2), "Sam Sysop");
  EXPECT_TRUE(sysop.s->LocalScreen().Contains("saved just before the crash")) << sysop.s->Dump();
  EXPECT_TRUE(sysop.s->LocalScreen().Contains("Message author is Dead Caller")) << sysop.s->Dump();
  EXPECT_EQ(ReadPair(), (Pair{"Dead Caller", "saved just before the crash\r\n", 0, 1}));
  EXPECT_EQ(ListDirectory(dir.path() + "/shared"), kSharedFiles);
}

// Two nodes send a telegram to the same user at once; the first holds the file's lock.
TEST_F(NodesE2e, TelegramsToOneUserNeverInterleave) {
  DoorNode ann(Node(1), "Ann Caller", {"TACBOARD_STOP_AT=telegram-locked"});
  DoorNode bob(Node(2), "Bob Smith");
  for (DoorNode* door : {&ann, &bob}) {
    door->Marked("t");
    ASSERT_TRUE(door->SentSinceMark("Message will be saved as a telegram")) << door->s->Dump();
  }
  ann.Edit("from Ann");
  bob.Edit("from Bob");
  for (DoorNode* door : {&ann, &bob}) {
    door->Marked("s");
    ASSERT_TRUE(door->SentSinceMark("telegram to.")) << door->s->Dump();
    door->Marked("carol\r");
    ASSERT_TRUE(door->SentSinceMark("Continue (y/n)")) << door->s->Dump();
  }
  ann.Marked("y");
  ASSERT_TRUE(ann.SentSinceMark("[stopped at telegram-locked]")) << ann.s->Dump();
  bob.Marked("y");
  EXPECT_FALSE(bob.SentSinceMark("Telegram saved...", 500ms)) << bob.s->Dump();
  ann.s->Kill(SIGCONT);
  ASSERT_TRUE(ann.SentSinceMark("Telegram saved...")) << ann.s->Dump();
  ASSERT_TRUE(bob.SentSinceMark("Telegram saved...")) << bob.s->Dump();

  const std::vector<std::string> lines = SplitDosLines(ReadFileBytes("disp/4.BBS"));
  ASSERT_EQ(lines.size(), 14u) << e2e::Printable(ReadFileBytes("disp/4.BBS"));
  for (size_t first : {size_t{0}, size_t{7}}) {
    const std::string sender = first == 0 ? "Ann" : "Bob";
    EXPECT_EQ(lines[first], "");
    EXPECT_TRUE(lines[first + 1].starts_with("Tacboard for Gavelin BBS!  Telegram sent "));
    EXPECT_EQ(lines[first + 2], "by " + sender + (first == 0 ? " Caller" : " Smith"));
    EXPECT_EQ(lines[first + 3], "Start:");
    EXPECT_EQ(lines[first + 4], "from " + sender);
    EXPECT_EQ(lines[first + 5], "Stop:");
    EXPECT_EQ(lines[first + 6], "\x10");
  }
}

// A program that hangs holding the lock: each program waits its few seconds, then fails
// the way it fails for a file it may not write, leaving the files as they were.
TEST_F(NodesE2e, ALockHeldByAHungProgramGivesUpWith70) {
  DoorNode ann(Node(1), "Ann Caller");
  ann.Edit("never saved");
  ann.AskToSave();
  const Pair before = ReadPair();
  const FileLock hung(dir.path() + "/shared/gvtacbrd.lck");
  ann.Marked("y");
  auto viewer = StartViewer(2);
  e2e::E2eOptions setup;
  setup.program = "gvtacset";
  setup.args = {"OFF"};
  setup.work_dir = Node(3);
  e2e::E2eSession gvtacset(setup);

  EXPECT_TRUE(ann.SentSinceMark("Error  70 ", 15s)) << ann.s->Dump();
  EXPECT_TRUE(e2e::ExitedWith(ann.s->WaitExit(), 1));
  EXPECT_FALSE(ann.SentSinceMark("Message saved", 0ms));
  EXPECT_TRUE(e2e::ExitedWith(gvtacset.WaitExit(15s), 1)) << gvtacset.Dump();
  EXPECT_EQ(gvtacset.LocalScreen().RowText(1), " 70 ");
  EXPECT_TRUE(e2e::ExitedWith(viewer->WaitExit(15s), 1)) << viewer->Dump();
  EXPECT_FALSE(viewer->LocalScreen().Contains("This message")) << viewer->Dump();
  EXPECT_EQ(ReadPair(), before);
  EXPECT_EQ(ReadFileBytes("shared/gvtacbrd.cfg")[236], '\0');
  EXPECT_EQ(ListDirectory(dir.path() + "/shared"), kSharedFiles);
}

}  // namespace
}  // namespace tac
