#include "bench/bench_board.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/status_record.h"

namespace tac::bench {

void WriteBenchFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void WriteBenchBoard(const std::string& dir, int16_t idleMinutes) {
  std::filesystem::create_directories(dir);
  ConfigRecord config;
  config.SysopName = "Sysop" + std::string(35, ' ');
  config.SysopLevel = 100;
  config.BbsName = "Bench BBS" + std::string(51, ' ');
  config.ShowLimit = 3;
  config.ComPort = 1;
  config.AllowSecret = 'N';
  config.IdleMinutes = idleMinutes;
  config.MaxLines = 5;
  config.UseDefault = 'N';
  config.LocalDisplay = 'Y';
  config.Telegrams = 'N';
  config.WorkPath = "./" + std::string(58, ' ');
  config.DisplayPath = "./" + std::string(58, ' ');
  WriteBenchFile(dir + "/gvtacbrd.cfg", std::string(RecordText(EncodeConfig(config))));
  WriteBenchFile(dir + "/gvtacbrd.dat", std::string(RecordText(EncodeStatus(StatusRecord{}))));
}

std::vector<std::string> BenchMessageLines() {
  return {"A message of a few lines, as callers write them.", "Second line", "Third line"};
}

StatusRecord BenchMessageStatus() {
  StatusRecord status;
  status.Author = FixedText("Ann Caller", 30);
  status.NameShown = 1;
  status.MsgPresent = 1;
  status.LineCount = static_cast<int16_t>(BenchMessageLines().size());
  return status;
}

std::optional<std::filesystem::path> EnterBenchNode(const std::string& base,
                                                    const std::string& name) {
  std::string pattern = base + "/" + name + ".XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return std::nullopt;
  }
  const std::filesystem::path root = pattern;
  std::filesystem::create_directory(root / "shared");
  std::filesystem::create_directory(root / "node");
  for (const char* file : {"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.txt"}) {
    std::filesystem::create_symlink(std::string("../shared/") + file, root / "node" / file);
  }
  std::filesystem::current_path(root / "node");
  return root;
}

}  // namespace tac::bench
