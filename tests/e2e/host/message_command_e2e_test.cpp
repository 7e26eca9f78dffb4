// The sysop's view of the message: callers' saves on two nodes entered in the history,
// and gvhost message showing, removing, restoring and reviving it as a sysop types it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/history_file.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using e2e::RunGvhost;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kMenu = "Q]  Abort and quit back to BBS";
const std::string kDefault = "Welcome from the sysop!";

class MessageCommandE2e : public ::testing::Test {
 protected:
  MessageCommandE2e() {
    std::filesystem::create_directory("shared");
    ConfigRecord config;
    config.SysopName = FixedText("Sam Sysop", 40);
    config.SysopLevel = 100;
    config.BbsName = FixedText("Night Owl BBS", 60);
    config.ShowLimit = 10;
    config.AllowSecret = 'Y';
    config.IdleMinutes = 9;
    config.MaxLines = 4;
    config.UseDefault = 'Y';
    config.LocalDisplay = 'Y';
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
    std::vector<std::string> info(21, "x");
    info[0] = std::to_string(node);
    info[1] = caller;
    info[4] = "0";  // a local session: the keys come from the console
    info[5] = "0";
    info[6] = "30";
    info[9] = "TRUE";
    info[10] = "10";
    info[20] = "FALSE";
    std::string bytes;
    for (const std::string& text : info) bytes += text + "\r\n";
    WriteFileBytes(Node(node) + "/GVDOORS.DAT", bytes);

    e2e::E2eOptions options;
    options.program = "gvtacbrd";
    options.args = {"GVDOORS.DAT"};
    options.work_dir = Node(node);
    e2e::E2eSession s(options);
    ASSERT_TRUE(s.WaitForLocal(kMenu)) << s.Dump();
    s.TypeLocal("e");
    ASSERT_TRUE(s.WaitForLocal("Line 1:")) << s.Dump();
    s.TypeLocal(line + "\r");
    ASSERT_TRUE(s.WaitForLocal("Line 2:")) << s.Dump();
    s.TypeLocal("/M\r");
    ASSERT_TRUE(s.WaitForLocal(kMenu)) << s.Dump();
    s.TypeLocal("s");
    ASSERT_TRUE(s.WaitForLocal("Do you want to save this message? (Y/N)")) << s.Dump();
    s.TypeLocal("y");
    ASSERT_TRUE(s.WaitForLocal("post secretly")) << s.Dump();
    s.TypeLocal(secret ? "y" : "n");
    ASSERT_TRUE(s.WaitForLocal("Message saved")) << s.Dump();
    ASSERT_TRUE(s.WaitForLocal(kMenu)) << s.Dump();
    s.Kill(SIGTERM);
    ASSERT_TRUE(s.WaitExit().has_value());
  }

  // A logon's viewer on node 1: the screen it shows.
  std::string Logon() {
    e2e::E2eOptions options;
    options.program = "tacshowr";
    options.work_dir = Node(1);
    e2e::E2eSession viewer(options);
    EXPECT_TRUE(viewer.WaitForLocal("Press any key to continue...")) << viewer.Dump();
    const std::string shown = viewer.LocalScreen().Text();
    viewer.TypeLocal("x");
    EXPECT_TRUE(e2e::ExitedWith(viewer.WaitExit(), 0)) << viewer.Dump();
    return shown;
  }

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

}  // namespace
}  // namespace tac
