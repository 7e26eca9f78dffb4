// The host's door information file as any host may write it. The door counts its lines
// and reads them (CR LF, LF and a lone CR end a line; a last line without an end counts)
// exactly as a plainer reading does, and takes its values from them without fault. A file
// that the host stand-in writes for a caller gives the door back that caller.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "door/door_info_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "host/files/door_info_file.h"

namespace {

std::vector<std::string> PlainLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

void CheckFileReading(const std::string& text) {
  const std::string path = tac::fuzz::WriteScratchFile("GVDOORS.DAT", text);
  const std::vector<std::string> expected = PlainLines(text);
  const int16_t count = tac::CountLines(path);
  FUZZ_CHECK(static_cast<size_t>(count) == expected.size());

  std::vector<std::string> lines(static_cast<size_t>(count) + 1);
  tac::ReadLines(path, lines);
  for (size_t i = 1; i < lines.size(); ++i) FUZZ_CHECK(lines[i] == expected[i - 1]);

  const tac::DoorInfo info = tac::ParseDoorInfo(lines);
  FUZZ_CHECK(info.CallerName == (count >= 2 ? expected[1] : ""));
  FUZZ_CHECK(info.LocalFlag == 0 || info.LocalFlag == 1);
  FUZZ_CHECK(info.AnsiFlag == (count >= 10 && expected[9] == "TRUE" ? 1 : 0));
  FUZZ_CHECK(info.HardwareFlow == (count >= 21 && expected[20] == "TRUE" ? 2 : 0));
  for (const std::string& line : expected) FUZZ_CHECK(!std::isnan(tac::LeadingNumber(line)));
}

void CheckWrittenForCaller(tac::fuzz::InputReader& input) {
  tac::host::CallerDetails caller;
  caller.Level = input.Int16();
  caller.Minutes = input.Int16();
  caller.Port = input.Int16();
  const uint8_t flags = input.Byte();
  caller.Ansi = (flags & 1) != 0;
  caller.Local = (flags & 2) != 0;
  caller.HardwareFlow = (flags & 4) != 0;
  caller.Name = input.Text(input.Byte());
  caller.BbsName = input.Text(input.Byte());
  caller.SysopName = input.Rest();
  if (!tac::host::CheckCallerName(caller.Name).empty()) return;

  std::vector<std::string> lines = tac::host::DoorInfoLines(caller, 0);
  FUZZ_CHECK(lines.size() == 21);
  lines.insert(lines.begin(), std::string());  // element 0 is unused
  const tac::DoorInfo info = tac::ParseDoorInfo(lines);
  FUZZ_CHECK(info.CallerName == caller.Name);
  FUZZ_CHECK(info.SecurityLevel == caller.Level && info.MinutesLeft == caller.Minutes);
  FUZZ_CHECK(info.ComPort == caller.Port);
  FUZZ_CHECK(info.AnsiFlag == (caller.Ansi ? 1 : 0) && info.LocalFlag == (caller.Local ? 1 : 0));
  FUZZ_CHECK(info.HardwareFlow == (caller.HardwareFlow ? 2 : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckFileReading(std::string(reinterpret_cast<const char*>(data), size));
  tac::fuzz::InputReader input(data, size);
  CheckWrittenForCaller(input);
  return 0;
}
