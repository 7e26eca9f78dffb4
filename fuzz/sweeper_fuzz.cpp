// A telegram directory holding files of any names (backslashes, dots, digits and letters
// in any case), swept by the sweeper. It runs to its end; exactly the ".BBS" files whose
// base is a user number are gone, each announced; every other file stays, and so does
// the file beside the directory that a name with "..\" could point at.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "records/byte_fields.h"
#include "records/telegram_file.h"
#include "sweeper/telegram_sweeper.h"
#include "tests/fakes/transcript_console.h"

namespace {

bool IsTelegram(const std::string& name) {
  return tac::TelegramUser(name).has_value();
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The sweep runs in scratch/up/sweep; scratch/up holds telegram-like files of its own.
  static const std::string up = tac::fuzz::ScratchDir() + "/up";
  static const bool inDir = mkdir(up.c_str(), 0755) == 0 &&
                            mkdir((up + "/sweep").c_str(), 0755) == 0 &&
                            chdir((up + "/sweep").c_str()) == 0;
  FUZZ_CHECK(inDir);
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path());
  }
  for (const char* beside : {"1.bbs", "12.BBS", "7.bbs"}) {
    tac::fuzz::WriteScratchFile(std::string("up/") + beside, "beside");
  }

  // The names: the input split at "/" (no name holds one), at most 60 bytes each.
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::set<std::string> names;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('/', start), text.size());
    const std::string name = text.substr(start, std::min<size_t>(end - start, 60));
    start = end + 1;
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) {
      continue;
    }
    names.insert(name);
    tac::fuzz::WriteScratchFile("up/sweep/" + name, "x");
  }

  tac::testing::TranscriptConsole console;
  FUZZ_CHECK(tac::RunSweeper(console) == 0);
  for (const std::string& name : names) {
    FUZZ_CHECK(Exists(name) != IsTelegram(name));
    if (IsTelegram(name)) {
      FUZZ_CHECK(console.transcript.find("Removing " + name + "\n") != std::string::npos);
    }
  }
  for (const char* beside : {"../1.bbs", "../12.BBS", "../7.bbs"}) FUZZ_CHECK(Exists(beside));
  return 0;
}
