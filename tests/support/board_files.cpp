#include "tests/support/board_files.h"

#include <filesystem>

#include "records/byte_fields.h"
#include "tests/support/temp_dir.h"

namespace tac::testing {

std::string BoardFiles::Path(const std::string& name) const {
  return dir + "/" + name;
}

void WriteConfigFile(const std::string& path, const ConfigRecord& config) {
  auto bytes = EncodeConfig(config);
  WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

void WriteStatusFile(const std::string& path, const StatusRecord& status) {
  auto bytes = EncodeStatus(status);
  WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

BoardFiles& BoardFiles::Config(const ConfigRecord& config) {
  WriteConfigFile(Path(kConfigFileName), config);
  return *this;
}

BoardFiles& BoardFiles::Status(const StatusRecord& status) {
  WriteStatusFile(Path(kStatusFileName), status);
  return *this;
}

BoardFiles& BoardFiles::Text(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  WriteFileBytes(Path(kMessageFileName), bytes);
  return *this;
}

StatusRecord ReadStatusFile(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  return DecodeStatus(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

ConfigRecord SampleConfig() {
  ConfigRecord config;
  config.SysopName = FixedText("THE SYSOP", 40);
  config.SysopLevel = 100;
  config.BbsName = FixedText("Night Owl BBS", 60);
  config.ShowLimit = 5;
  config.ComPort = 1;
  config.AllowSecret = 'Y';
  config.DoorMinutes = 0;
  config.IdleMinutes = 3;
  config.MaxLines = 4;
  config.UseDefault = 'N';
  config.LocalDisplay = 'Y';
  config.Telegrams = 'Y';
  config.WorkPath = FixedText("WORK\\", 60);
  config.DisplayPath = FixedText("DISPLAY\\", 60);
  config.SavingOff = 0;
  return config;
}

StatusRecord PresentMessage(const std::string& author, bool nameShown, int16_t lines) {
  StatusRecord status;
  status.Author = author + std::string(30 - author.size(), ' ');
  status.NameShown = nameShown ? 1 : 0;
  status.MsgPresent = 1;
  status.LineCount = lines;
  return status;
}

std::string LocalNodeDirectory(const std::string& parent, int n) {
  const std::string node = parent + "/node" + std::to_string(n);
  if (!std::filesystem::exists(node)) {
    std::filesystem::create_directory(node);
    for (const char* name : {"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.txt", "gvtacbrd.dft"}) {
      std::filesystem::create_symlink(std::string("../shared/") + name, node + "/" + name);
    }
    WriteFileBytes(node + "/callers.tmp", "LOCAL\r\n");
  }
  return node;
}

}  // namespace tac::testing
