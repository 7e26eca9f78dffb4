// The sysop's view of the message: callers' saves on two nodes entered in the history,
// and gvhost message showing, removing, restoring and reviving it as a sysop types it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/history_file.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/board_files.h"
#include "tests/support/crc32_text.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using board::HistoryContents;
using board::HistoryEntry;
using board::MessageChange;
using board::ReadHistory;

using e2e::RunGvhost;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kDefault = "Welcome from the sysop!";

class MessageCommandE2e : public ::testing::Test {
 protected:
  MessageCommandE2e() {
    std::filesystem::create_directory("shared");
    ConfigRecord config = testing::SampleConfig();
    config.SysopName = FixedText("Sam Sysop", 40);
    config.ShowLimit = 10;
    config.UseDefault = 'Y';
    config.Telegrams = 'N';
    config.WorkPath = FixedText("./", 60);
    config.DisplayPath = FixedText("./", 60);
    testing::WriteConfigFile("shared/gvtacbrd.cfg", config);
    testing::WriteStatusFile("shared/gvtacbrd.dat", StatusRecord{});
    WriteFileBytes("shared/gvtacbrd.dft", kDefault + "\r\n");
  }

  // Node n's directory: links to the shared files, a caller at the BBS machine.
  std::string Node(int n) { return testing::LocalNodeDirectory(dir.path(), n); }

  // A caller on node `node`, at the BBS machine's keyboard, saves a one-line message.
  void Save(int node, const std::string& caller, const std::string& line, bool secret) {
    e2e::SaveThroughDoor(Node(node), node, caller, line, secret);
  }

  // A logon's viewer on node 1: the screen it shows.
  std::string Logon() { return e2e::LogonScreen(Node(1)); }

  std::string Pair() const {
    return ReadFileBytes("shared/gvtacbrd.dat") + "|" + ReadFileBytes("shared/gvtacbrd.txt");
  }

  testing::TempDir dir;
};

TEST_F(MessageCommandE2e, SavesOnTwoNodesAndARevivalAreEnteredInOrder) {
  Save(1, "Ann Caller", "first from Ann", false);
  Save(2, "Bob Smith", "Bob, unsigned", true);
  Save(1, "A Caller With A Name Longer Than Thirty", "the third", false);
  const e2e::Outcome revived = RunGvhost({"message", "revive", "--dir", "shared"});
  ASSERT_TRUE(e2e::ExitedWith(revived.status, 0)) << revived.err;

  const HistoryContents history = ReadHistory("shared/gvtacbrd.his");
  EXPECT_EQ(history.BrokenLines, 0u);
  ASSERT_EQ(history.Entries.size(), 4u);
  struct Expected {
    int64_t id;
    MessageChange change;
    std::optional<int> node;
    const char* program;
    const char* by;
    const char* author;
    bool shown;
    const char* line;
  };
  const Expected expected[] = {
      {1, MessageChange::kSave, 1, "gvtacbrd", "Ann Caller", "Ann Caller", true, "first from Ann"},
      // The secret author is the sysop's to know.
      {2, MessageChange::kSave, 2, "gvtacbrd", "Bob Smith", "Bob Smith", false, "Bob, unsigned"},
      // The whole name as the BBS gave it, which the status holds cut to 30.
      {3, MessageChange::kSave, 1, "gvtacbrd", "A Caller With A Name Longer Than Thirty",
       "A Caller With A Name Longer Than Thirty", true, "the third"},
      // The status's 30 characters of the name lead back to the whole name.
      {4, MessageChange::kRevive, std::nullopt, "gvhost", "Sam Sysop",
       "A Caller With A Name Longer Than Thirty", true, "the third"},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const HistoryEntry& entry = history.Entries[i];
    EXPECT_EQ(entry.Id, expected[i].id);
    EXPECT_EQ(entry.Change, expected[i].change);
    EXPECT_EQ(entry.Node, expected[i].node);
    EXPECT_EQ(entry.Program, expected[i].program);
    EXPECT_EQ(entry.By, expected[i].by);
    EXPECT_EQ(entry.Author, expected[i].author);
    EXPECT_EQ(entry.NameShown, expected[i].shown);
    EXPECT_EQ(entry.Lines, std::vector<std::string>{expected[i].line});
    EXPECT_EQ(entry.Time.size(), 20u);
    EXPECT_EQ(entry.Time.back(), 'Z');
  }
  EXPECT_LT(history.Entries[0].Time, "9") << "an ISO 8601 year first";

  const e2e::Outcome listed =
      RunGvhost({"message", "history", "--dir", "shared", "--last", "3", "--author", "bob smith"});
  ASSERT_TRUE(e2e::ExitedWith(listed.status, 0)) << listed.err;
  EXPECT_EQ(listed.out.substr(0, listed.out.find('\n') + 3),
            "ID  TIME                  NODE  AUTHOR     NAME    CHANGE  FIRST LINE\n2 ");
  EXPECT_NE(listed.out.find("Z  2     Bob Smith  secret  save    Bob, unsigned\n"),
            std::string::npos)
      << listed.out;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2);
}

TEST_F(MessageCommandE2e, RemoveShowsTheDefaultAndRestoreBringsAMessageBackByteForByte) {
  Save(2, "Bob Smith", "Bob, unsigned <b>&", true);
  const std::string bobsPair = Pair();
  Save(1, "Ann Caller", "Ann speaks", false);
  EXPECT_NE(Logon().find("Ann speaks"), std::string::npos);

  const e2e::Outcome removed = RunGvhost({"message", "remove", "--dir", "shared"});
  ASSERT_TRUE(e2e::ExitedWith(removed.status, 0)) << removed.err;
  EXPECT_EQ(removed.out, "removed the message of Ann Caller; callers see the default message\n");
  const std::string afterRemoval = Logon();
  EXPECT_NE(afterRemoval.find(kDefault), std::string::npos) << afterRemoval;
  EXPECT_EQ(afterRemoval.find("Ann speaks"), std::string::npos) << afterRemoval;
  const e2e::Outcome shown = RunGvhost({"message", "show", "--dir", "shared"});
  EXPECT_EQ(shown.out, "none: the default message is shown\n  " + kDefault + "\n");

  // Nothing to remove, an ID the history lacks: a clear reason, status 1, nothing changed.
  const std::string removedPair = Pair();
  const std::string history = ReadFileBytes("shared/gvtacbrd.his");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"message", "remove", "--dir", "shared"},
        std::vector<std::string>{"message", "restore", "--dir", "shared", "99"},
        std::vector<std::string>{"message", "restore", "--dir", "shared", "x1"}}) {
    const e2e::Outcome refused = RunGvhost(args);
    EXPECT_TRUE(e2e::ExitedWith(refused.status, 1)) << args[1];
    EXPECT_NE(refused.err.find("nothing was changed"), std::string::npos) << refused.err;
    EXPECT_EQ(Pair(), removedPair);
    EXPECT_EQ(ReadFileBytes("shared/gvtacbrd.his"), history);
  }

  const e2e::Outcome restored = RunGvhost({"message", "restore", "--dir", "shared", "1"});
  ASSERT_TRUE(e2e::ExitedWith(restored.status, 0)) << restored.err;
  EXPECT_EQ(Pair(), bobsPair);
  const std::string afterRestore = Logon();
  EXPECT_NE(afterRestore.find("This message was sent by: ??????????"), std::string::npos)
      << afterRestore;
  EXPECT_NE(afterRestore.find("Bob, unsigned <b>&"), std::string::npos) << afterRestore;

  const std::vector<HistoryEntry> entries = ReadHistory("shared/gvtacbrd.his").Entries;
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[2].Change, MessageChange::kRemove);
  EXPECT_EQ(entries[2].Lines, std::vector<std::string>{"Ann speaks"});
  EXPECT_EQ(entries[3].Change, MessageChange::kRestore);
  EXPECT_EQ(entries[3].Author, "Bob Smith");
  EXPECT_FALSE(entries[3].NameShown);
}

// The entry a restore puts back is read under the lock, after an interrupted change is
// finished or undone: an entry of a change that never landed is never restored.
TEST_F(MessageCommandE2e, RestoreFindsNoEntryOfAChangeThatWasUndone) {
  Save(1, "Ann Caller", "Ann speaks", false);
  const std::string pair = Pair();
  const std::string history = ReadFileBytes("shared/gvtacbrd.his");
  HistoryEntry never;
  never.Id = 2;
  never.Time = "2026-12-25T21:04:00Z";
  never.Program = "gvtacbrd";
  never.Node = 2;
  never.By = never.Author = "Eve Early";
  never.Lines = {"never landed"};
  const std::string line = board::EncodeHistoryLine(never);
  WriteFileBytes("shared/gvtacbrd.his", history + line);
  // Its writer died before its new text got to the disk whole.
  const std::string marker = "4242\n" + testing::Crc32Text("never landed\r\n") + " txt\nhistory " +
                             std::to_string(history.size()) + " " +
                             std::to_string(history.size() + line.size()) + "\n";
  ASSERT_EQ(symlink(marker.c_str(), "shared/gvtacbrd.sav"), 0);

  const e2e::Outcome restore = RunGvhost({"message", "restore", "--dir", "shared", "2"});
  EXPECT_TRUE(e2e::ExitedWith(restore.status, 1)) << restore.out;
  EXPECT_NE(restore.err.find("the history holds no message with ID 2; nothing was changed"),
            std::string::npos)
      << restore.err;
  EXPECT_EQ(Pair(), pair);
  EXPECT_EQ(ReadFileBytes("shared/gvtacbrd.his"), history);
  EXPECT_FALSE(std::filesystem::is_symlink("shared/gvtacbrd.sav"));
}

// A default message saved with a UTF-8 byte-order mark, as some editors save it, reaches
// callers and the JSON without it.
TEST_F(MessageCommandE2e, AByteOrderMarkBeforeTheDefaultMessageIsLeftOut) {
  for (const std::string& text : {kDefault, std::string("Caf\xC3\xA9 du sysop")}) {
    WriteFileBytes("shared/gvtacbrd.dft", "\xEF\xBB\xBF" + text + "\r\n");
    const e2e::Outcome shown =
        RunGvhost({"message", "show", "--dir", "shared", "--format", "json"});
    EXPECT_TRUE(e2e::ExitedWith(shown.status, 0)) << shown.err;
    EXPECT_NE(shown.out.find("\"lines\":[\"" + text + "\"],\"default\":true"), std::string::npos)
        << shown.out;
    const std::string screen = Logon();
    EXPECT_NE(screen.find(text), std::string::npos) << screen;
    EXPECT_EQ(screen.find("?" + text), std::string::npos) << screen;
  }
}

// The web's view needs no write right: the directory and its files only readable by the
// user who runs it, and nothing written there.
TEST_F(MessageCommandE2e, ShowAsJsonWorksWhereTheUserCanOnlyRead) {
  Save(1, "Ann Caller", "Ann \"quoted\" <tag>", true);
  if (getuid() != 0) GTEST_SKIP() << "needs root to run the command as another user";
  chmod(dir.path().c_str(), 0755);
  const e2e::Outcome reach = RunGvhost({"--version"}, "nobody");
  if (!e2e::ExitedWith(reach.status, 0)) GTEST_SKIP() << "gvhost is out of nobody's reach";
  for (const auto& entry : std::filesystem::directory_iterator("shared")) {
    chmod(entry.path().c_str(), 0444);
  }
  chmod("shared", 0555);
  const std::vector<std::string> before = testing::ListDirectory("shared");
  const e2e::Outcome shown =
      RunGvhost({"message", "show", "--dir", dir.path() + "/shared", "--format", "json"}, "nobody");
  chmod("shared", 0755);
  EXPECT_TRUE(e2e::ExitedWith(shown.status, 0)) << shown.err;
  EXPECT_EQ(shown.out,
            "{\"state\":\"current\",\"author\":null,\"secret\":true,"
            "\"lines\":[\"Ann \\\"quoted\\\" \\u003ctag\\u003e\"],\"default\":false,"
            "\"showings\":0,\"show_limit\":10,\"bbs\":\"Night Owl BBS\"}\n");
  EXPECT_EQ(testing::ListDirectory("shared"), before);
}

// Someone who owns the web site's directory plants something by the name the page is
// written to: it is written only as a plain file of that name, never through a link, and
// nothing outside the directory changes. A link (to a file elsewhere, or to none yet), a
// FIFO and a directory are refused with a clear message; a plain file is replaced.
TEST_F(MessageCommandE2e, ShowWritesItsOutputOnlyAsAPlainFileOfItsName) {
  namespace fs = std::filesystem;
  const std::string json =
      RunGvhost({"message", "show", "--dir", "shared", "--format", "json"}).out;
  ASSERT_NE(json.find("\"state\":\"none\""), std::string::npos) << json;
  // As root the planter is another user, as it would be on a BBS; else the test's own.
  const passwd* planter = getuid() == 0 ? getpwnam("nobody") : nullptr;
  struct Case {
    const char* what;
    std::function<void(const std::string& target, const std::string& victim)> plant;
    const char* refusal;  // nullptr: the page is written
  };
  const Case cases[] = {
      {"a link to a file elsewhere",
       [](const std::string& target, const std::string& victim) {
         fs::create_symlink(victim, target);
       },
       "is a symbolic link"},
      {"a link to no file yet",
       [](const std::string& target, const std::string& victim) {
         fs::create_symlink(victim + ".new", target);
       },
       "is a symbolic link"},
      {"a FIFO",
       [](const std::string& target, const std::string&) { mkfifo(target.c_str(), 0666); },
       "is no plain file"},
      {"a directory",
       [](const std::string& target, const std::string&) { fs::create_directory(target); },
       "is a directory"},
      {"a plain file",
       [](const std::string& target, const std::string&) { WriteFileBytes(target, "old page"); },
       nullptr},
      {"nothing", [](const std::string&, const std::string&) {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string www = dir.path() + "/www-" + std::to_string(&c - cases);
    const std::string elsewhere = www + "-elsewhere";
    fs::create_directories(www);
    fs::create_directories(elsewhere);
    const std::string victim = elsewhere + "/.profile";
    WriteFileBytes(victim, "the user's own");
    const std::string target = www + "/message.json";
    c.plant(target, victim);
    if (planter != nullptr) {
      ASSERT_EQ(chown(www.c_str(), planter->pw_uid, planter->pw_gid), 0);
      if (fs::exists(fs::symlink_status(target))) {
        ASSERT_EQ(lchown(target.c_str(), planter->pw_uid, planter->pw_gid), 0);
      }
    }
    const fs::file_type planted = fs::symlink_status(target).type();

    const e2e::Outcome shown =
        RunGvhost({"message", "show", "--dir", "shared", "--format", "json", "--output", target});
    EXPECT_EQ(ReadFileBytes(victim), "the user's own");
    EXPECT_EQ(testing::ListDirectory(elsewhere), std::vector<std::string>{".profile"});
    EXPECT_EQ(testing::ListDirectory(www), std::vector<std::string>{"message.json"});
    if (c.refusal != nullptr) {
      EXPECT_TRUE(e2e::ExitedWith(shown.status, 2)) << shown.err;
      EXPECT_EQ(shown.err, "gvhost: " + target + " " + c.refusal +
                               (planted == fs::file_type::symlink
                                    ? "; the message is written only as a plain file of that "
                                      "name, never through a link (remove the link, or name the "
                                      "file it leads to)\n"
                                    : "; the message is written only as a plain file of that "
                                      "name\n"));
      EXPECT_EQ(fs::symlink_status(target).type(), planted);
    } else {
      EXPECT_TRUE(e2e::ExitedWith(shown.status, 0)) << shown.err;
      EXPECT_EQ(fs::symlink_status(target).type(), fs::file_type::regular);
      EXPECT_EQ(ReadFileBytes(target), json);
      EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                    fs::perms::others_read);
    }
  }
}

// A writer killed between its new file and the rename leaves `.NAME.new-PID` in a web
// site's directory; the next export there deletes it, while a writer still running keeps
// its own, and a file of another user's by that name stays theirs.
TEST_F(MessageCommandE2e, AnExportDeletesTheNewFileAKilledWriterLeftAndNothingElse) {
  namespace fs = std::filesystem;
  const std::string www = dir.path() + "/www";
  fs::create_directories(www);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string dead = ".message.json.new-" + std::to_string(child);
  const std::string alive = ".message.json.new-" + std::to_string(getpid());
  const std::string others = ".message.json.new-" + std::to_string(child + 1000000);
  WriteFileBytes(www + "/" + dead, "half a page");
  WriteFileBytes(www + "/" + alive, "being written");
  WriteFileBytes(www + "/" + others, "another user's");
  std::vector<std::string> after = {".message.json.new-" + std::to_string(getpid()),
                                    "message.json"};
  const passwd* planter = getuid() == 0 ? getpwnam("nobody") : nullptr;
  if (planter != nullptr) {
    ASSERT_EQ(chown((www + "/" + others).c_str(), planter->pw_uid, planter->pw_gid), 0);
    after.push_back(others);
  }
  std::sort(after.begin(), after.end());

  const e2e::Outcome shown = RunGvhost({"message", "show", "--dir", "shared", "--format", "json",
                                        "--output", www + "/message.json"});
  EXPECT_TRUE(e2e::ExitedWith(shown.status, 0)) << shown.err;
  EXPECT_EQ(testing::ListDirectory(www), after);
  EXPECT_EQ(ReadFileBytes(www + "/" + alive), "being written");
}

// The numbers of a history that others of the BBS's group may write, and of the sysop's
// command line: an id or line count beyond what the programs give is refused with a
// clear message, never wrapped or saturated into another one, and an entry is restored
// only as a message a caller could have entered (here 4 lines of 70 characters).
TEST_F(MessageCommandE2e, RestoreRefusesNumbersBeyondTheirRange) {
  auto entry = [](const std::string& id, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "\"" : ",\"") + line + "\"";
    return "{\"id\":" + id +
           ",\"time\":\"2026-12-25T21:04:00Z\",\"change\":\"save\",\"node\":1,\"program\":"
           "\"gvtacbrd\",\"by\":\"Ann\",\"author\":\"Ann\",\"shown\":true,\"lines\":[" +
           text + "]}\n";
  };
  const std::string good = entry("1", {"Ann speaks"});
  const std::vector<std::string> lines40000(40'000, "x");
  const std::vector<std::string> lines65537(65'537, "x");
  struct Case {
    const char* what;
    std::string history;
    std::string id;
    std::string said;                   // on standard error
    std::vector<std::string> restored;  // none: nothing changed
    std::string nextId;                 // the restore's own entry, when restored
  };
  const std::vector<Case> cases = {
      {"an id past int64_t's range and one that wraps past 2^64 are broken lines",
       good + entry("9223372036854775807", {"max"}) + entry("18446744073709551620", {"four"}),
       "1",
       "gvhost: gvtacbrd.his: 2 broken lines skipped (the first is line 2)\n",
       {"Ann speaks"},
       "2"},
      {"the wrapped id is no entry 4",
       good + entry("18446744073709551620", {"four"}),
       "4",
       "the history holds no message with ID 4; nothing was changed\n",
       {},
       ""},
      {"an ID argument beyond every id",
       good,
       "99999999999999999999",
       "gvhost: 99999999999999999999 is no ID of the history (a whole number from 1 to "
       "9007199254740991); nothing was changed\n",
       {},
       ""},
      {"an ID argument of int64_t's largest",
       good,
       "9223372036854775807",
       "is no ID of the history",
       {},
       ""},
      {"an ID argument of 0", good, "0", "gvhost: 0 is no ID of the history", {}, ""},
      {"the largest id leaves none for the restore's own entry",
       good + entry("9007199254740991", {"top"}),
       "1",
       "gvhost: gvtacbrd.his: its last entry's id 9007199254740991 leaves none for the next; "
       "remove that line to go on (error 6)\n",
       {},
       ""},
      {"40 000 lines",
       good + entry("2", lines40000),
       "2",
       "gvhost: message 2 is not restored: it holds 40000 lines, and a message holds at most 4 "
       "(the configuration's lines per message); nothing was changed\n",
       {},
       ""},
      {"65 537 lines", good + entry("2", lines65537), "2", "it holds 65537 lines", {}, ""},
      {"a line of 71 characters",
       good + entry("2", {std::string(71, 'x')}),
       "2",
       "gvhost: message 2 is not restored: its line 1 holds 71 characters, and a line at most "
       "70; nothing was changed\n",
       {},
       ""},
      {"a line end inside a line",
       good + entry("2", {"one", "two\\r\\nthree"}),
       "2",
       "gvhost: message 2 is not restored: its line 2 holds the control code 13; nothing was "
       "changed\n",
       {},
       ""},
      {"4 lines of 70 characters, as a caller may enter them",
       good + entry("2", std::vector<std::string>(4, std::string(70, 'y'))), "2", "",
       std::vector<std::string>(4, std::string(70, 'y')), "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteStatusFile("shared/gvtacbrd.dat", StatusRecord{});
    std::filesystem::remove("shared/gvtacbrd.txt");
    WriteFileBytes("shared/gvtacbrd.his", c.history);
    const e2e::Outcome restore = RunGvhost({"message", "restore", "--dir", "shared", c.id});
    if (c.said.empty()) {
      EXPECT_EQ(restore.err, "");
    } else {
      EXPECT_NE(restore.err.find(c.said), std::string::npos) << restore.err.substr(0, 400);
    }
    const std::string history = ReadFileBytes("shared/gvtacbrd.his");
    if (c.restored.empty()) {
      EXPECT_TRUE(e2e::ExitedWith(restore.status, 1)) << restore.err.substr(0, 400);
      EXPECT_EQ(testing::ReadStatusFile("shared/gvtacbrd.dat").MsgPresent, 0);
      EXPECT_FALSE(std::filesystem::exists("shared/gvtacbrd.txt"));
      EXPECT_EQ(history, c.history);
      continue;
    }
    EXPECT_TRUE(e2e::ExitedWith(restore.status, 0)) << restore.err.substr(0, 400);
    std::string text;
    for (const std::string& line : c.restored) text += line + "\r\n";
    EXPECT_EQ(ReadFileBytes("shared/gvtacbrd.txt"), text);
    const StatusRecord status = testing::ReadStatusFile("shared/gvtacbrd.dat");
    EXPECT_EQ(status.MsgPresent, 1);
    EXPECT_EQ(status.LineCount, static_cast<int16_t>(c.restored.size()));
    // The restore's own entry follows the last good id and reads back; no line is left
    // that readers skip.
    const size_t last = history.rfind('\n', history.size() - 2);
    EXPECT_TRUE(history.substr(last + 1).starts_with("{\"id\":" + c.nextId + ","))
        << history.substr(last + 1);
    const HistoryContents read = ReadHistory("shared/gvtacbrd.his");
    EXPECT_EQ(read.BrokenLines, 0u);
    if (!read.Entries.empty()) {
      EXPECT_EQ(read.Entries.back().Change, MessageChange::kRestore);
      EXPECT_EQ(std::to_string(read.Entries.back().Id), c.nextId);
    }
  }
}

// With no message present gvhost's revival does what the door's ! does to the status (the
// count 1, no expiry, the rest kept), enters nothing in the history, and says there was
// no message to revive.
TEST_F(MessageCommandE2e, ReviveWithNoMessageDoesWhatTheDoorsKeyDoes) {
  StatusRecord status;
  status.Author = FixedText("Old Author", 30);
  status.Expired = 1;
  status.TimesShown = 7;
  status.Spare = 0x55;
  testing::WriteStatusFile("shared/gvtacbrd.dat", status);
  const e2e::Outcome revived = RunGvhost({"message", "revive", "--dir", "shared"});
  EXPECT_TRUE(e2e::ExitedWith(revived.status, 1)) << revived.err;
  EXPECT_EQ(revived.err,
            "gvhost: there is no message to revive; the status counts one showing and no "
            "expiry, as the door's ! leaves it\n");
  StatusRecord expected = status;
  expected.Expired = 0;
  expected.TimesShown = 1;
  EXPECT_EQ(ReadFileBytes("shared/gvtacbrd.dat"), std::string(RecordText(EncodeStatus(expected))));
  EXPECT_TRUE(ReadHistory("shared/gvtacbrd.his").Entries.empty());
}

}  // namespace
}  // namespace tac
