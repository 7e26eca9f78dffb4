// Whole door sessions over files of any content and any keys from both sides: the
// configuration (its directories kept inside the node), the status record, the message,
// the host's door information (any name and level) or a hand start, and the caller's
// and the sysop's keys. Every session ends with status 0; the configuration is never
// written; a message saved is a consistent pair (the status counts the text's lines,
// present, not expired, not yet shown but for a sysop's "!"); the node holds no file but
// the door's own and telegrams in the display directory; the local cursor stays on the
// screen.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "door/run_door.h"
#include "fuzz/dealt_keys.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/dos_text.h"
#include "records/status_record.h"
#include "records/whole_file.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_serial_port.h"
#include "tools/terminal.h"

namespace {

// A caller whose keys all come in time: what was typed ahead is never dropped, so every
// key the fuzzer gives reaches the door.
class PromptCaller : public tac::testing::FakeSerialPort {
 public:
  void SerialDiscardInput() override {}
};

std::string DoorInfoFile(bool local, bool ansi, const std::string& name, int16_t level,
                         uint8_t minutes) {
  const std::string lines[21] = {"1",
                                 name,
                                 "Linux",
                                 "000-000-0000",
                                 local ? "0" : "2400",
                                 "1",
                                 std::to_string(minutes),
                                 "12-24-2026",
                                 "12:00",
                                 ansi ? "TRUE" : "FALSE",
                                 std::to_string(level),
                                 "80",
                                 "25",
                                 "Gavelin BBS",
                                 "Sysop",
                                 "8N1",
                                 "1",
                                 "0",
                                 "0",
                                 "N",
                                 "FALSE"};
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = tac::fuzz::ScratchDir() + "/node";
  static const bool inDir = mkdir(dir.c_str(), 0755) == 0 && chdir(dir.c_str()) == 0;
  FUZZ_CHECK(inDir);
  for (const std::string& name : Entries(".")) std::filesystem::remove_all(name);

  tac::fuzz::InputReader input(data, size);
  const uint8_t flags = input.Byte();
  const std::string configBytes = input.Text(tac::ConfigRecord::kSize);
  tac::ConfigRecord config = tac::DecodeConfig(std::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>(configBytes.data()), configBytes.size()));
  config.WorkPath = tac::FixedText("WORK\\", 60);
  config.DisplayPath = tac::FixedText("DISPLAY\\", 60);
  const auto encoded = tac::EncodeConfig(config);
  const std::string configFile(encoded.begin(), encoded.end());
  const std::string status = input.Text(tac::StatusRecord::kSize);
  const std::string text = input.Text(input.Byte() * 4u);
  const std::string name = input.Text(input.Byte() % 32);
  const int16_t level = input.Int16();
  const uint8_t minutes = input.Byte();

  std::filesystem::create_directory("WORK");
  std::filesystem::create_directory("DISPLAY");
  tac::fuzz::WriteScratchFile("node/gvtacbrd.cfg", configFile);
  tac::fuzz::WriteScratchFile("node/gvtacbrd.dat", status);
  if ((flags & 16) != 0) tac::fuzz::WriteScratchFile("node/gvtacbrd.txt", text);
  tac::fuzz::WriteScratchFile("node/GVMAIN.DAT",
                              DoorInfoFile(flags & 1, flags & 2, name, level, minutes));
  std::string index;
  for (const std::string& user : {std::string("SYSOP"), name, std::string("Bob")}) {
    std::string record(31, ' ');
    record[0] = static_cast<char>(std::min<size_t>(user.size(), 30));
    record.replace(1, std::min<size_t>(user.size(), 30), user.substr(0, 30));
    if ((flags & 8) != 0 || user != name) index += record;
  }
  tac::fuzz::WriteScratchFile("node/WORK/GVUSERS.PTR", index);

  PromptCaller serial;
  tac::testing::FakeConsole console;
  tac::fuzz::DealKeys(input, serial, console);
  tac::testing::FakeClock clock(36010.0);
  // Hours later, whatever the session waits for: the caller hangs up, the sysop hits F12.
  clock.At(36010.0 + 4 * 3600.0, [&] {
    serial.carrier = false;
    console.TypeExtended(134);
  });
  tac::Terminal t(serial, console, clock);
  // 0 for a normal end, 1 for an error report (a hand start with an unknown name, say).
  const int exitStatus = tac::RunDoor(t, (flags & 4) != 0 ? "" : "GVMAIN.DAT");
  FUZZ_CHECK(exitStatus == 0 || exitStatus == 1);

  FUZZ_CHECK(tac::ReadWholeFile("gvtacbrd.cfg") == configFile);
  const std::optional<std::string> message = tac::ReadWholeFileIfExists("gvtacbrd.txt");
  const bool hadText = (flags & 16) != 0;
  if (message && (!hadText || *message != text)) {
    const std::string saved = tac::ReadWholeFile("gvtacbrd.dat");
    const tac::StatusRecord record = tac::DecodeStatus(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(saved.data()), saved.size()));
    // Not yet shown, or shown once by the sysop's "!" since.
    FUZZ_CHECK(record.MsgPresent == 1 && record.Expired == 0);
    FUZZ_CHECK(record.TimesShown == 0 || record.TimesShown == 1);
    FUZZ_CHECK(static_cast<size_t>(record.LineCount) == tac::SplitDosLines(*message).size());
  }
  for (const std::string& entry : Entries(".")) {
    FUZZ_CHECK(entry == "gvtacbrd.cfg" || entry == "gvtacbrd.dat" || entry == "gvtacbrd.txt" ||
               entry == "gvtacbrd.lck" || entry == "gvtacbrd.his" || entry == "GVMAIN.DAT" ||
               entry == "WORK" || entry == "DISPLAY");
  }
  for (const std::string& entry : Entries("DISPLAY")) {
    FUZZ_CHECK(entry.ends_with(".BBS") &&
               entry.find_first_not_of("0123456789") == entry.size() - 4);
  }
  const tac::ScreenModel& screen = console.Screen();
  FUZZ_CHECK(screen.row() >= 1 && screen.row() <= 25 && screen.col() >= 1 && screen.col() <= 80);
  return 0;
}
