// DOOR32.SYS and DOOR.SYS as any BBS may write them. Both readings of any file give a
// caller's name without control bytes (nor the "-1" or "0" of no name), minutes within a
// day, a node as written (0 for none) within reach of a range check, a connection type and a socket
// handle in range; the whole reader accepts a file only with a caller's name.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "host/files/drop_file.h"
#include "host/host_error.h"
#include "records/dos_text.h"

namespace {

void CheckInfo(const tac::host::DropInfo& info) {
  for (const std::string* name : {&info.Name, &info.Alias}) {
    for (char c : *name) FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && c != 127);
    FUZZ_CHECK(*name != "-1" && *name != "0");
  }
  FUZZ_CHECK(info.Name.empty() == info.Alias.empty());
  FUZZ_CHECK(info.Minutes >= 0 && info.Minutes <= 1440);
  FUZZ_CHECK(!info.Node || (*info.Node >= -999999999L && *info.Node <= 999999999L));
  FUZZ_CHECK(info.CommType >= -1 && info.CommType <= 99);
  if (info.Handle) FUZZ_CHECK(*info.Handle >= -1 && *info.Handle <= 2147483647L);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tac::fuzz::InputReader input(data, size);
  static const char* const kNames[] = {"DOOR32.SYS", "door.sys", "DROPFILE.TXT"};
  const char* fileName = kNames[input.Byte() % 3];
  const std::string text = input.Rest();

  const std::vector<std::string> lines = tac::SplitDosLines(text);
  CheckInfo(tac::host::ParseDoor32(lines));
  CheckInfo(tac::host::ParseDoorSys(lines));
  const auto kind = tac::host::DetectDropKind(fileName, lines);
  if (fileName[4] == '3') FUZZ_CHECK(kind == tac::host::DropKind::kDoor32);
  if (fileName[4] == '.') FUZZ_CHECK(kind == tac::host::DropKind::kDoorSys);

  const std::string path = tac::fuzz::WriteScratchFile(fileName, text);
  try {
    const tac::host::DropInfo info = tac::host::ReadDropFile(path);
    CheckInfo(info);
    FUZZ_CHECK(!info.Name.empty());
  } catch (const tac::host::HostError&) {
  }
  return 0;
}
