// gvtacbrd.ftn as a sysop's editor, a hand copy or a crafted file may hold it: settings
// read only when every line is right, and then within every bound (a point of the boss
// node, a password of 8 bytes, a plain area tag, a BBS name without control codes); each
// problem names a line the text has. Settings read are written back as key = value lines
// that read as the same settings.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ftn/echo_message.h"
#include "fuzz/fuzz_check.h"
#include "host/echomail/echomail_settings.h"
#include "records/cp437_text.h"

namespace {

using tac::host::EchomailSettings;

std::string Written(const EchomailSettings& s) {
  std::string text = "address = " + tac::ftn::FormatFtnAddress(s.address) + "\n";
  text += "boss = " + tac::ftn::FormatFtnAddress(s.boss) + "\n";
  text += "password = " + s.password + "\n";
  text += "area = " + s.area + "\n";
  if (!s.bbsName.empty()) text += "bbs_name = " + tac::Cp437ToUtf8(s.bbsName) + "\n";
  text += "inbound = " + s.inbound + "\n";
  text += "outbound = " + s.outbound + "\n";
  text += std::string("send = ") + (s.send ? "yes" : "no") + "\n";
  text += std::string("receive = ") + (s.receive ? "yes" : "no") + "\n";
  return text;
}

bool Same(const EchomailSettings& a, const EchomailSettings& b) {
  return a.address == b.address && a.boss == b.boss && a.password == b.password &&
         a.area == b.area && a.bbsName == b.bbsName && a.inbound == b.inbound &&
         a.outbound == b.outbound && a.send == b.send && a.receive == b.receive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tac::host::ParsedEchomailSettings parsed = tac::host::ParseEchomailSettings(text);
  FUZZ_CHECK(parsed.settings.has_value() == parsed.problems.empty());
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (const std::string& problem : parsed.problems) {
    if (!problem.starts_with("line ")) continue;
    FUZZ_CHECK(std::stoul(problem.substr(5)) <= lines);
  }
  if (!parsed.settings) return 0;
  const EchomailSettings& s = *parsed.settings;
  FUZZ_CHECK(s.address.point != 0 && s.boss.point == 0);
  FUZZ_CHECK(s.address.zone == s.boss.zone && s.address.net == s.boss.net &&
             s.address.node == s.boss.node);
  FUZZ_CHECK(s.password.size() <= tac::host::kLongestPassword);
  FUZZ_CHECK(tac::host::PlainAreaTag(s.area));
  FUZZ_CHECK(s.bbsName.size() <= tac::ftn::kLongestBbsName);
  FUZZ_CHECK(std::none_of(s.bbsName.begin(), s.bbsName.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  }));
  FUZZ_CHECK(!s.inbound.empty() && !s.outbound.empty());
  const tac::host::ParsedEchomailSettings again = tac::host::ParseEchomailSettings(Written(s));
  FUZZ_CHECK(again.settings && Same(*again.settings, s));
  return 0;
}
