// gvtacbrd.ftn and gvhost echomail check: what a sysop may write, each mistake told with
// its line, and the directories looked at as the tosser and the mailer will use them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/commands/commands.h"
#include "host/echomail/echomail_settings.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/host/echomail/echomail_fixture.h"

namespace tac::host {
namespace {

struct SettingsCase {
  const char* what;
  std::string text;
  std::string problem;  // the first problem told; empty for good settings
};

TEST(EchomailSettings, EachMistakeIsToldWithItsLine) {
  const std::string good = kGoodSettings;
  const std::vector<SettingsCase> cases = {
      {"the usual settings", good, ""},
      {"all keys, blanks and CR LF",
       "  address=21:1/101.9@fidonet\r\nboss\t=\t21:1/101\r\n\r\n# note\r\npassword =\r\n"
       "area = tac.board_2-x\r\nbbs_name = Caf\xC3\xA9 BBS\r\ninbound = in\r\noutbound = out\r\n"
       "send = no\r\nreceive = yes",
       ""},
      {"an unknown key", good + "colour = blue\n", "line 8: unknown key \"colour\""},
      {"a key twice", good + "area = OTHER\n", "line 8: area is given twice"},
      {"no equals sign", "address 21:1/101.9\n" + good, "line 1: no \"key = value\""},
      {"a bad address", "address = 21:1/x\n", "line 1: address is no FTN address"},
      {"a zone of 0", "boss = 0:1/101\n", "line 1: boss is no FTN address"},
      {"a password of 9 bytes", "password = NINEBYTES\n", "line 1: password is longer than 8"},
      {"a password with a blank", "password = A B\n", "line 1: password holds a blank"},
      {"an area with a blank", "area = TAC BOARD\n", "line 1: area is no plain area tag"},
      {"an area of 61 letters", "area = " + std::string(61, 'A') + "\n",
       "line 1: area is no plain area tag"},
      {"a BBS name of 61 letters", "bbs_name = " + std::string(61, 'A') + "\n",
       "line 1: bbs_name is longer than 60"},
      {"a BBS name with an escape", "bbs_name = A\x1B[2JB\n", "line 1: bbs_name holds a control"},
      {"a BBS name CP437 lacks", "bbs_name = \xE2\x82\xAC\n", "line 1: bbs_name is not UTF-8"},
      {"send neither yes nor no", "send = Y\n", "line 1: send is neither yes nor no"},
      {"keys missing", "send = yes\n", "address is missing"},
      {"the point of another node", "address = 21:1/102.9\n" + good.substr(good.find("boss")),
       "address 21:1/102.9 is no point of 21:1/101"},
      {"the node itself", "address = 21:1/101\n" + good.substr(good.find("boss")),
       "address 21:1/101 is no point of 21:1/101"},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ParsedEchomailSettings parsed = ParseEchomailSettings(c.text);
    if (c.problem.empty()) {
      EXPECT_TRUE(parsed.problems.empty()) << parsed.problems.front();
      EXPECT_TRUE(parsed.settings);
      continue;
    }
    ASSERT_FALSE(parsed.problems.empty());
    EXPECT_FALSE(parsed.settings);
    EXPECT_TRUE(parsed.problems.front().starts_with(c.problem)) << parsed.problems.front();
  }
  const EchomailSettings s = *ParseEchomailSettings(cases[1].text).settings;
  EXPECT_EQ(s.address, kPoint);
  EXPECT_EQ(s.password, "");
  EXPECT_EQ(s.area, "tac.board_2-x");
  EXPECT_EQ(s.bbsName, "Caf\x82 BBS");  // CP437
  EXPECT_FALSE(s.send);
  EXPECT_TRUE(s.receive);
}

// gvhost echomail check in the current directory: its exit status and what it printed.
struct Checked {
  int status;
  std::string out;
};
Checked RunCheck() {
  std::ostringstream out;
  std::streambuf* old = std::cout.rdbuf(out.rdbuf());
  const int status = RunCommand(kEchomailCommand, {"check", "--dir", "."});
  std::cout.rdbuf(old);
  return {status, out.str()};
}

using EchomailCheck = EchomailBoard;

TEST_F(EchomailCheck, SaysWhatTheSettingsSetUpAndExitsZeroOnlyWhenAllIsGood) {
  Checked checked = RunCheck();
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_NE(checked.out.find("this BBS is 21:1/101.9, a point of the node 21:1/101"),
            std::string::npos);
  EXPECT_NE(checked.out.find("a password of 6 bytes"), std::string::npos);
  EXPECT_EQ(checked.out.find("SECRET"), std::string::npos) << "the password itself is not shown";
  EXPECT_NE(checked.out.find("out/00010065.pnt/00000009.?lo"), std::string::npos);
  EXPECT_TRUE(checked.out.ends_with("the settings are good\n"));

  // The outbound a link, the inbound missing: both told, status 1.
  rmdir("out");
  mkdir("real-out", 0755);
  ASSERT_EQ(symlink("real-out", "out"), 0);
  rmdir("in");
  checked = RunCheck();
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("problem: inbound in does not exist"), std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("problem: outbound out is a symbolic link"), std::string::npos)
      << checked.out;
  EXPECT_TRUE(checked.out.ends_with("the settings are not good: 2 problems\n"));

  // A mistake in the file; no file at all.
  testing::WriteFileBytes(kEchomailSettingsName, std::string(kGoodSettings) + "send = maybe\n");
  checked = RunCheck();
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("problem: line 8: send is neither yes nor no"), std::string::npos);
  // The packet password where the BBS's group or others may read it; without a password
  // the file may be read by all.
  for (const mode_t mode : {0640, 0604, 0620}) {
    SCOPED_TRACE(mode);
    testing::WriteFileBytes(kEchomailSettingsName, kGoodSettings);
    ASSERT_EQ(chmod(kEchomailSettingsName, mode), 0);
    checked = RunCheck();
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.out.find("problem: the file holds the packet password and its group or "
                               "others may read or write it"),
              std::string::npos)
        << checked.out;
    EXPECT_EQ(checked.out.find("SECRET"), std::string::npos) << checked.out;
  }
  std::string withoutPassword = kGoodSettings;
  withoutPassword.erase(withoutPassword.find("password = SECRET\n"), 18);
  testing::WriteFileBytes(kEchomailSettingsName, withoutPassword);
  ASSERT_EQ(chmod(kEchomailSettingsName, 0644), 0);
  checked = RunCheck();
  EXPECT_EQ(checked.out.find("the packet password"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("its packets carry no password"), std::string::npos) << checked.out;
  unlink(kEchomailSettingsName);
  checked = RunCheck();
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("not shared"), std::string::npos);
}

TEST_F(EchomailCheck, TheSettingsFileIsNeverFollowedThroughALinkOrReadPastItsBound) {
  // The BBS's group writes the Tacboard directory: a link there is a stranger's.
  ASSERT_EQ(chmod(".", 0775), 0);
  testing::WriteFileBytes("elsewhere.ftn", kGoodSettings);
  unlink(kEchomailSettingsName);
  ASSERT_EQ(symlink("elsewhere.ftn", kEchomailSettingsName), 0);
  EXPECT_THROW(ReadEchomailSettings("."), Failure);
  unlink(kEchomailSettingsName);
  ASSERT_EQ(mkfifo(kEchomailSettingsName, 0644), 0);
  EXPECT_THROW(ReadEchomailSettings("."), Failure);  // at once: no writer is waited for
  unlink(kEchomailSettingsName);
  testing::WriteFileBytes(kEchomailSettingsName,
                          std::string(kGoodSettings) + std::string(kLargestEchomailSettings, '#'));
  const std::optional<ParsedEchomailSettings> large = ReadEchomailSettings(".");
  ASSERT_TRUE(large);
  EXPECT_FALSE(large->settings);
  EXPECT_NE(large->problems.front().find("larger than"), std::string::npos);
}

}  // namespace
}  // namespace tac::host
