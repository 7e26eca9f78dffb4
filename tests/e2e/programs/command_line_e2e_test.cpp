// Each program's command line, in a board with telegrams, a message and a caller's line:
// -h/--help and -V/--version answer on standard output and touch nothing; an unknown
// option is a usage error on standard error (status 2) that touches nothing either; the
// command lines the BBS gives (and the sysop's own) still do their work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/lock_record.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/programs/console_bytes.h"
#include "tests/support/board_files.h"
#include "tests/support/directory_snapshot.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kMessageLine = "Welcome to the board!";

// A board as the BBS leaves it: configured (public saving off, so that ON has work to
// do), a message shown twice, telegrams, a door information file for port 1 and the
// viewer's callers.tmp; gvtacbrd.lck there or not.
void WriteBoard(bool withLock) {
  ConfigRecord c = testing::SampleConfig();
  c.WorkPath = FixedText(".\\", 60);
  c.DisplayPath = FixedText(".\\", 60);
  c.SavingOff = 1;
  testing::WriteConfigFile("gvtacbrd.cfg", c);
  StatusRecord s = testing::PresentMessage("ANN LEE", true, 1);
  s.TimesShown = 2;
  testing::WriteStatusFile("gvtacbrd.dat", s);
  WriteFileBytes("gvtacbrd.txt", kMessageLine + "\r\n");
  WriteFileBytes("1.BBS", "From: Raven\r\nhello\r\n");
  WriteFileBytes("22.bbs", "From: Sysop\r\nwelcome\r\n");
  WriteFileBytes("callers.tmp", "ANSI\r\n");
  std::string door;
  for (int line = 1; line <= 21; ++line) {
    door += line == 2 ? "JOHN SMITH" : line == 5 || line == 6 ? "1" : line == 7 ? "30" : "x";
    door += "\r\n";
  }
  WriteFileBytes("GVDOORS.DAT", door);
  if (withLock) {
    // The lock file as its holders leave it.
    const int fd = open("gvtacbrd.lck", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(WriteLockRecord(fd, LockRecord{7, 0}));
    close(fd);
  }
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// The board's entries, less the harness's link to the caller's line (and so the
// directory's own time, which that link changes).
testing::DirectorySnapshot BoardSnapshot(const std::string& dir) {
  testing::DirectorySnapshot snapshot = testing::SnapshotDirectory(dir);
  snapshot.erase("COM1");
  snapshot.erase(".");
  return snapshot;
}

// What the run left: its status, its two streams and the directory afterwards.
struct Outcome {
  bool exitedAsWanted = false;
  std::string out;
  std::string err;
  std::string dump;
  testing::DirectorySnapshot after;
};

// What a row checks beyond the streams, in the board's directory after the run.
using Effect = std::function<void(const testing::DirectorySnapshot& before,
                                  const testing::DirectorySnapshot& after)>;

struct Row {
  const char* program;
  std::vector<std::string> args;
  int status;
  // Standard output: the help's first line, the version line, text the run shows, or
  // nothing at all.
  std::string out;
  std::string err;  // the first line of standard error; empty: nothing at all
  // The caller's part in a run that works: for the viewer a key after the message, for
  // the door a hang-up at the first question.
  std::function<void(e2e::E2eSession&)> caller;
  Effect effect;  // empty: the directory is as it was, byte for byte
};

std::string Describe(const Row& row) {
  std::string what = row.program;
  for (const std::string& arg : row.args) what += " " + arg;
  return what;
}

// The program run in `dir`, its console on a pty and standard error apart in a file.
Outcome RunRow(const Row& row, const std::string& dir) {
  const std::string errPath = dir + ".stderr";
  e2e::E2eOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "exec \"$0\" \"$@\" 2>\"$ROW_STDERR\"", e2e::ProgramPath(row.program)};
  options.args.insert(options.args.end(), row.args.begin(), row.args.end());
  options.env = {"ROW_STDERR=" + errPath};
  options.work_dir = dir;
  options.caller = true;
  Outcome run;
  {
    e2e::E2eSession s(options);
    if (row.caller) row.caller(s);
    run.exitedAsWanted = e2e::ExitedWith(s.WaitExit(), row.status);
    run.out = e2e::Written(s.LocalRaw());
    run.dump = s.Dump() + "\nline: " + e2e::Printable(s.RemoteRaw());
    if (!row.caller) {
      EXPECT_EQ(s.RemoteRaw(), "") << "sent on the caller's line";
    }
  }
  run.err = ReadFileBytes(errPath);
  std::remove(errPath.c_str());
  run.after = BoardSnapshot(dir);
  return run;
}

void ExpectStreams(const Row& row, const Outcome& run) {
  EXPECT_TRUE(run.exitedAsWanted) << run.dump;
  const std::string name = row.program;
  if (row.out.empty()) {
    EXPECT_EQ(run.out, "") << e2e::Printable(run.out);
  } else if (row.out.starts_with("Usage: ")) {
    EXPECT_EQ(FirstLine(run.out), row.out) << e2e::Printable(run.out);
    EXPECT_TRUE(run.out.ends_with("Manual: man " + name + "\n")) << run.out;
  } else if (row.out.starts_with(name + " ")) {
    EXPECT_EQ(run.out, row.out) << e2e::Printable(run.out);
  } else {
    EXPECT_NE(run.out.find(row.out), std::string::npos) << run.dump;
  }
  if (row.err.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    // The complaint, then the usage the help shows.
    EXPECT_EQ(FirstLine(run.err), row.err) << run.err;
    const std::string usage = run.err.substr(run.err.find('\n') + 1);
    EXPECT_TRUE(usage.starts_with("Usage: " + name)) << run.err;
    EXPECT_TRUE(usage.ends_with("Manual: man " + name + "\n")) << run.err;
  }
}

void ExpectGone(const testing::DirectorySnapshot& after, const std::vector<std::string>& names) {
  for (const std::string& name : names) EXPECT_EQ(after.count(name), 0u) << name;
}

// Only the named entries differ (or are gone or new); every other is as it was.
void ExpectOnlyChanged(const testing::DirectorySnapshot& before,
                       const testing::DirectorySnapshot& after,
                       const std::vector<std::string>& names) {
  testing::DirectorySnapshot restOfBefore = before;
  testing::DirectorySnapshot restOfAfter = after;
  for (const std::string& name : names) {
    restOfBefore.erase(name);
    restOfAfter.erase(name);
  }
  EXPECT_EQ(testing::DescribeChanges(restOfBefore, restOfAfter), "");
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const char* program : {"gvtacbrd", "tacshowr", "gvtacset", "tgrsweep"}) {
    const std::string name = program;
    const std::string usage = name == "gvtacbrd"   ? "Usage: gvtacbrd [DOORFILE]"
                              : name == "gvtacset" ? "Usage: gvtacset [ON | OFF]"
                                                   : "Usage: " + name;
    const std::string version = name + " " + TACBOARD_VERSION + "\n";
    rows.push_back({program, {"-h"}, 0, usage, "", {}, {}});
    rows.push_back({program, {"--help"}, 0, usage, "", {}, {}});
    rows.push_back({program, {"-V"}, 0, version, "", {}, {}});
    rows.push_back({program, {"--version"}, 0, version, "", {}, {}});
    rows.push_back({program, {"-x"}, 2, "", name + ": unknown option -x", {}, {}});
    rows.push_back({program, {"--bogus"}, 2, "", name + ": unknown option --bogus", {}, {}});
    // The first word that starts with '-' decides, wherever it stands.
    rows.push_back({program, {"ON", "-V"}, 0, version, "", {}, {}});
  }
  // gvhost answers its version to the same words as the programs do.
  const std::string hostVersion = std::string("gvhost ") + TACBOARD_VERSION + "\n";
  rows.push_back({"gvhost", {"-V"}, 0, hostVersion, "", {}, {}});
  rows.push_back({"gvhost", {"--version"}, 0, hostVersion, "", {}, {}});
  // An option beside the BBS's own words is still refused.
  rows.push_back({"gvtacbrd", {"GVDOORS.DAT", "-x"}, 2, "", "gvtacbrd: unknown option -x", {}, {}});
  rows.push_back(
      {"gvtacset", {"ON", "--bogus"}, 2, "", "gvtacset: unknown option --bogus", {}, {}});
  // The word is named as typed, its control bytes made harmless to the terminal.
  rows.push_back({"tgrsweep", {"-\x1b[2J"}, 2, "", "tgrsweep: unknown option -\\x1b[2J", {}, {}});
  // A sweeper that deletes files runs only as documented: with no argument.
  rows.push_back({"tgrsweep", {"foo"}, 2, "", "tgrsweep: unexpected argument foo", {}, {}});
  rows.push_back({"tgrsweep", {"1.BBS"}, 2, "", "tgrsweep: unexpected argument 1.BBS", {}, {}});

  // The command lines that do the work, as the BBS and the sysop give them.
  const Effect swept = [](const auto& before, const auto& after) {
    ExpectGone(after, {"1.BBS", "22.bbs"});
    ExpectOnlyChanged(before, after, {"1.BBS", "22.bbs"});
  };
  rows.push_back({"tgrsweep", {}, 0, "Removing 22.bbs", "", {}, swept});
  const auto pressAKey = [](e2e::E2eSession& s) {
    ASSERT_TRUE(s.WaitForRemote(kMessageLine)) << s.Dump();
    s.TypeRemote(" ");
  };
  const Effect counted = [](const auto& before, const auto& after) {
    ASSERT_EQ(after.count("gvtacbrd.dat"), 1u);
    const std::string dat = after.at("gvtacbrd.dat").contents;
    EXPECT_EQ(static_cast<uint8_t>(dat[32]), 3) << "times shown";
    ExpectOnlyChanged(before, after, {"gvtacbrd.dat", "gvtacbrd.lck"});
  };
  rows.push_back({"tacshowr", {}, 0, kMessageLine, "", pressAKey, counted});
  // Words the BBS may add are not the viewer's: it shows and counts as ever.
  rows.push_back({"tacshowr", {"2"}, 0, kMessageLine, "", pressAKey, counted});
  const Effect savingOn = [](const auto& before, const auto& after) {
    ASSERT_EQ(after.count("gvtacbrd.cfg"), 1u);
    EXPECT_EQ(after.at("gvtacbrd.cfg").contents.at(236), '\0') << "saving off";
    ExpectOnlyChanged(before, after, {"gvtacbrd.cfg", "gvtacbrd.lck"});
  };
  rows.push_back({"gvtacset", {"ON"}, 0, "Message Saving Turned On", "", {}, savingOn});
  rows.push_back({"gvtacset", {"on"}, 0, "Message Saving Turned On", "", {}, savingOn});
  const auto hangUpAtTheFirstQuestion = [](e2e::E2eSession& s) {
    ASSERT_TRUE(s.WaitForRemote("ANSI")) << s.Dump();
    s.HangUp();
  };
  const Effect readOnly = [](const auto& before, const auto& after) {
    ExpectOnlyChanged(before, after, {"gvtacbrd.lck"});
  };
  rows.push_back(
      {"gvtacbrd", {"GVDOORS.DAT"}, 0, "use of ansi", "", hangUpAtTheFirstQuestion, readOnly});
  // Upper-cased whole, found in any letter case; a path the same.
  rows.push_back(
      {"gvtacbrd", {"./gvdoors.dat"}, 0, "use of ansi", "", hangUpAtTheFirstQuestion, readOnly});
  return rows;
}

TEST(CommandLines, OptionsAnswerOrRefuseAndTouchNothingWhileTheBbsCommandLinesWork) {
  for (const Row& row : Rows()) {
    // An option's run must neither rewrite a lock file there nor make one.
    for (const bool withLock : {true, false}) {
      if (row.effect && !withLock) continue;
      SCOPED_TRACE(Describe(row) + (withLock ? " (with gvtacbrd.lck)" : ""));
      testing::TempDir dir;
      WriteBoard(withLock);
      const testing::DirectorySnapshot before = BoardSnapshot(dir.path());

      const Outcome run = RunRow(row, dir.path());

      ExpectStreams(row, run);
      if (row.effect) {
        row.effect(before, run.after);
      } else {
        EXPECT_EQ(testing::DescribeChanges(before, run.after), "");
      }
    }
  }
}

}  // namespace
}  // namespace tac
