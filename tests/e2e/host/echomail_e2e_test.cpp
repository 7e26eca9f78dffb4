// Two BBSes sharing the message over echomail, with the test as their tosser: a save
// through the real door on the first goes out with gvhost echomail send as a packet, the
// tosser passes it to the second's point queue, and gvhost echomail receive there makes it
// the message its callers are shown at logon.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ftn/echo_message.h"
#include "ftn/packet.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using e2e::RunGvhost;
using testing::ListDirectory;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

class EchomailE2e : public ::testing::Test {
 protected:
  EchomailE2e() {
    for (const char* bbs : {"a", "b"}) {
      std::filesystem::create_directories(std::string(bbs) + "/shared");
      ConfigRecord config = testing::SampleConfig();
      config.WorkPath = FixedText("./", 60);
      config.DisplayPath = FixedText("./", 60);
      testing::WriteConfigFile(std::string(bbs) + "/shared/gvtacbrd.cfg", config);
      testing::WriteStatusFile(std::string(bbs) + "/shared/gvtacbrd.dat", StatusRecord{});
      testing::LocalNodeDirectory(bbs, 1);
    }
    std::filesystem::create_directories("ftn101/in");
    std::filesystem::create_directories("ftn101/out");
    std::filesystem::create_directories("ftn102/in");
    std::filesystem::create_directories("ftn102/out/00010066.pnt");
    WriteFileBytes("a/shared/gvtacbrd.ftn",
                   "address = 21:1/101.9\nboss = 21:1/101\n"
                   "password = PW101\narea = TACBOARD\n"
                   "bbs_name = Alpha BBS\ninbound = " +
                       dir.path() + "/ftn101/in\noutbound = " + dir.path() + "/ftn101/out\n");
    WriteFileBytes("b/shared/gvtacbrd.ftn",
                   "address = 21:1/102.9\nboss = 21:1/102\npassword = PW102\narea = TACBOARD\n"
                   "inbound = ../../ftn102/in\noutbound = ../../ftn102/out\n");
    // They hold the packet passwords.
    chmod("a/shared/gvtacbrd.ftn", 0600);
    chmod("b/shared/gvtacbrd.ftn", 0600);
  }

  // The tosser: every packet of the first BBS's inbound, after checking it comes from its
  // point, packed anew for the second BBS's point and queued there with a flow file.
  void Toss() {
    std::string flow;
    for (const std::string& name : ListDirectory("ftn101/in")) {
      const std::string bytes = ReadFileBytes("ftn101/in/" + name);
      std::optional<ftn::Packet> packet = ftn::DecodePacket(bytes);
      ASSERT_TRUE(packet) << name;
      EXPECT_EQ(ftn::FormatFtnAddress(packet->header.from), "21:1/101.9");
      EXPECT_EQ(ftn::FormatFtnAddress(packet->header.to), "21:1/101");
      EXPECT_EQ(packet->header.password, "PW101");
      packet->header = {{21, 1, 102, 0}, {21, 1, 102, 9}, "PW102", std::time(nullptr)};
      const std::string queued = dir.path() + "/ftn102/out/00010066.pnt/" + name;
      WriteFileBytes(queued, ftn::EncodePacket(*packet));
      flow += "^" + queued + "\n";
      std::filesystem::remove("ftn101/in/" + name);
    }
    WriteFileBytes("ftn102/out/00010066.pnt/00000009.flo", flow);
  }

  // What a logon on the second BBS shows.
  static std::string LogonOnB() { return e2e::LogonScreen("b/node1"); }

  testing::TempDir dir;
};

TEST_F(EchomailE2e, ASaveOnOneBbsIsShownAtLogonOnTheOther) {
  const e2e::Outcome checked = RunGvhost({"echomail", "check", "--dir", "a/shared"});
  ASSERT_TRUE(e2e::ExitedWith(checked.status, 0)) << checked.out << checked.err;
  EXPECT_TRUE(checked.out.ends_with("the settings are good\n")) << checked.out;

  e2e::SaveThroughDoor("a/node1", 1, "Ann Caller", "hello from Alpha", false);
  e2e::Outcome sent = RunGvhost({"echomail", "send", "--dir", "a/shared"});
  ASSERT_TRUE(e2e::ExitedWith(sent.status, 0)) << sent.err;
  EXPECT_EQ(sent.out, "1 message sent\n");
  EXPECT_NE(sent.err.find("echomail: history entry 1 sent as MSGID 21:1/101.9"), std::string::npos)
      << sent.err;
  // Sent once: a second pass finds nothing new.
  sent = RunGvhost({"echomail", "send", "--dir", "a/shared"});
  EXPECT_EQ(sent.out, "0 messages sent\n");
  ASSERT_EQ(ListDirectory("ftn101/in").size(), 1u);

  Toss();
  const e2e::Outcome received = RunGvhost({"echomail", "receive", "--dir", "b/shared"});
  ASSERT_TRUE(e2e::ExitedWith(received.status, 0)) << received.err;
  EXPECT_EQ(received.out, "1 packet taken, 0 refused; the message from Alpha BBS stands now\n");
  EXPECT_TRUE(ListDirectory("ftn102/out/00010066.pnt").empty());
  const std::string shown = LogonOnB();
  EXPECT_NE(shown.find("hello from Alpha"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Ann Caller"), std::string::npos) << shown;
  EXPECT_NE(shown.find("It came from another BBS: Alpha BBS"), std::string::npos) << shown;
}

TEST_F(EchomailE2e, AnAnonymousSaveLeavesItsBbsWithoutTheAuthorsName) {
  e2e::SaveThroughDoor("a/node1", 1, "Bob Smith", "guess who", true);
  ASSERT_TRUE(e2e::ExitedWith(RunGvhost({"echomail", "send", "--dir", "a/shared"}).status, 0));
  const std::vector<std::string> packets = ListDirectory("ftn101/in");
  ASSERT_EQ(packets.size(), 1u);
  const std::string bytes = ReadFileBytes("ftn101/in/" + packets[0]);
  EXPECT_EQ(bytes.find("Bob"), std::string::npos);
  EXPECT_EQ(bytes.find("BOB"), std::string::npos);
  EXPECT_NE(bytes.find("guess who"), std::string::npos);

  Toss();
  ASSERT_TRUE(e2e::ExitedWith(RunGvhost({"echomail", "receive", "--dir", "b/shared"}).status, 0));
  const std::string shown = LogonOnB();
  EXPECT_NE(shown.find("guess who"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Bob"), std::string::npos) << shown;
}

TEST_F(EchomailE2e, WithoutSettingsNothingIsSharedAndBadSettingsAreTold) {
  std::filesystem::remove("a/shared/gvtacbrd.ftn");
  e2e::SaveThroughDoor("a/node1", 1, "Ann Caller", "kept at home", false);
  for (const char* command : {"send", "receive"}) {
    const e2e::Outcome outcome = RunGvhost({"echomail", command, "--dir", "a/shared"});
    EXPECT_TRUE(e2e::ExitedWith(outcome.status, 0)) << command << outcome.err;
  }
  EXPECT_TRUE(ListDirectory("ftn101/in").empty());
  EXPECT_FALSE(std::filesystem::exists("a/shared/gvtacbrd.snt"));
  const e2e::Outcome unchecked = RunGvhost({"echomail", "check", "--dir", "a/shared"});
  EXPECT_TRUE(e2e::ExitedWith(unchecked.status, 1));

  WriteFileBytes("a/shared/gvtacbrd.ftn",
                 "address = 21:1/101.9\nboss = 21:1/101\nsend = perhaps\n");
  const e2e::Outcome bad = RunGvhost({"echomail", "send", "--dir", "a/shared"});
  EXPECT_TRUE(e2e::ExitedWith(bad.status, 2));
  EXPECT_NE(bad.err.find("gvtacbrd.ftn: line 3: send is neither yes nor no"), std::string::npos)
      << bad.err;
  EXPECT_TRUE(ListDirectory("ftn101/in").empty());
}

}  // namespace
}  // namespace tac
