#pragma once
// A Tacboard directory sharing its message as the point 21:1/101.9 of the node 21:1/101:
// the usual board, the settings, and the tosser's inbound (in/) and BSO outbound (out/)
// as plain directories beside it, with the point's queue out/00010065.pnt/.
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "board/change_source.h"
#include "board/operations.h"
#include "ftn/echo_message.h"
#include "ftn/packet.h"
#include "host/echomail/echomail_settings.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac::host {

inline constexpr const char* kGoodSettings =
    "# the point of the sysop's node\n"
    "address = 21:1/101.9\n"
    "boss = 21:1/101\n"
    "password = SECRET\n"
    "area = TACBOARD\n"
    "inbound = in\n"
    "outbound = out\n";

inline const ftn::FtnAddress kPoint{21, 1, 101, 9};
inline const ftn::FtnAddress kBoss{21, 1, 101, 0};

class EchomailBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::BoardFiles().Config(testing::SampleConfig()).Status(StatusRecord{});
    mkdir("in", 0755);
    mkdir("out", 0755);
    testing::WriteFileBytes(kEchomailSettingsName, kGoodSettings);
    chmod(kEchomailSettingsName, 0600);  // it holds the packet password
    settings = *ParseEchomailSettings(kGoodSettings).settings;
  }

  // A caller's save through the door on node 1.
  static void CallerSaves(const std::string& author, bool nameShown,
                          const std::vector<std::string>& lines) {
    board::SetChangeSource({"gvtacbrd", 1, author});
    board::SavePublic(testing::ReadStatusFile(), author, nameShown, lines);
  }

  // The packets in the inbound, in name order.
  static std::vector<std::string> Packets() {
    std::vector<std::string> packets;
    for (const std::string& name : testing::ListDirectory("in")) {
      if (name.ends_with(".pkt")) packets.push_back("in/" + name);
    }
    return packets;
  }

  // A message of another BBS, as its Tacboard writes it.
  ftn::EchoMessage FarMessage(std::time_t time, uint32_t serial, std::string line) const {
    ftn::EchoMessage message;
    message.area = "TACBOARD";
    message.origin = {21, 1, 102, 9};
    message.serial = serial;
    message.utcTime = time;
    message.author = "ZOE FAR";
    message.bbsName = "Far Away BBS";
    message.lines = {std::move(line)};
    return message;
  }

  // The bytes of a packet from the boss to the point holding `messages`.
  static std::string PacketFor(const std::vector<ftn::EchoMessage>& messages,
                               std::string password = "SECRET") {
    ftn::Packet packet;
    packet.header = {kBoss, kPoint, std::move(password), std::time(nullptr)};
    for (const ftn::EchoMessage& message : messages) {
      packet.messages.push_back(ftn::EncodeEchoMessage(message, kPoint));
    }
    return ftn::EncodePacket(packet);
  }

  testing::TempDir dir;
  EchomailSettings settings;
  const std::time_t now = std::time(nullptr);
};

}  // namespace tac::host
