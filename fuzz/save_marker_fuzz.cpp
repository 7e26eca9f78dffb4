// What a program killed in the middle of a save may leave beside the shared files, and
// whatever else lies there: a save marker of any content, new files under
// "<file>.new-<pid>", names that only look like them. Taking the lock finishes a marked
// save (a marker holding a pid puts that pid's new files in place; one that names them
// with checksums only when every file it names holds its new bytes) or leaves the old
// files untouched, and afterwards no marker and no "<file>.new-<digits>" is left, while
// every other name stays.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <zlib.h>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "records/config_record.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/shared_files_lock.h"
#include "records/status_record.h"
#include "records/whole_file.h"
#include "tests/support/crc32_text.h"

namespace {

const char* const kShared[] = {tac::kConfigFileName, tac::kStatusFileName, tac::kMessageFileName};

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A scratch name of a shared file, the history or the marker: "<name>.new-<digits>".
bool IsScratchName(const std::string& name) {
  for (const char* owner : {tac::kConfigFileName, tac::kStatusFileName, tac::kMessageFileName,
                            tac::kHistoryFileName, tac::kSaveMarkerName}) {
    const std::string prefix = std::string(owner) + ".new-";
    if (name.starts_with(prefix) && AllDigits(name.substr(prefix.size()))) return true;
  }
  return false;
}

bool IsSharedOrLock(const std::string& name) {
  return std::find(std::begin(kShared), std::end(kShared), name) != std::end(kShared) ||
         name == tac::kSaveMarkerName || name == tac::kLockFileName ||
         name == tac::kHistoryFileName;
}

std::optional<std::string> Read(const std::string& name) {
  return tac::ReadWholeFileIfExists(name);
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

bool IsChecksum(const std::string& text) {
  return text.size() == 8 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A line's file: after the checksum on a checked line.
std::string FileOfLine(const std::string& line) {
  return line.size() > 9 && IsChecksum(line.substr(0, 8)) && line[8] == ' ' ? line.substr(9) : line;
}

// A path in the plain absolute form the programs follow.
bool IsPlainPath(const std::string& line) {
  return line.starts_with('/') && !line.ends_with('/') &&
         std::none_of(line.begin(), line.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 32; }) &&
         std::filesystem::path(line).lexically_normal().string() == line;
}

// Whether a marker's lines after the pid name a file outside the shared files' directory
// in the plain absolute form the programs follow (a line of any other form is ignored).
bool NamesAnotherDirectory(const std::vector<std::string>& lines) {
  const std::filesystem::path own = std::filesystem::current_path();
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string line = FileOfLine(lines[i]);
    if (IsPlainPath(line) && std::filesystem::path(line).parent_path() != own) return true;
  }
  return false;
}

// What a marker's checked lines say: whether it has that form at all, the shared files
// they name, and whether every file they name holds its new bytes (as its scratch file,
// or already renamed) and the entry is whole.
struct Checked {
  bool form = false;
  bool whole = true;
  std::set<std::string> names;
};

Checked CheckedLines(const std::vector<std::string>& lines, const std::string& pid) {
  const char* const kChanged[] = {tac::kConfigFileName, tac::kStatusFileName, tac::kMessageFileName,
                                  tac::kHistoryFileName};
  Checked checked;
  bool entrySeen = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!entrySeen && line.starts_with("history ")) {
      entrySeen = true;
      const std::string span = line.substr(8);
      const size_t blank = span.find(' ');
      if (blank == std::string::npos) continue;
      const std::string start = span.substr(0, blank);
      const std::string end = span.substr(blank + 1);
      if (AllDigits(start) && AllDigits(end) && start.size() <= 18 && end.size() <= 18 &&
          std::stoll(end) > std::stoll(start)) {
        checked.form = true;
        checked.whole = false;  // there is no history to hold the entry
      }
      continue;
    }
    const std::string name = FileOfLine(line);
    if (name == line) continue;
    std::string path;
    for (const char* shared : kChanged) {
      if (name == std::string(shared).substr(std::string(shared).rfind('.') + 1)) path = shared;
    }
    if (path.empty() && IsPlainPath(name)) path = name;
    if (path.empty()) continue;
    checked.form = true;
    const auto readable = [](const std::string& file) -> std::optional<std::string> {
      try {
        return Read(file);
      } catch (const tac::Failure&) {
        return std::nullopt;  // not a plain file: it holds no new bytes
      }
    };
    const bool hasScratch = std::filesystem::exists(path + ".new-" + pid);
    const std::optional<std::string> bytes = readable(hasScratch ? path + ".new-" + pid : path);
    checked.whole = checked.whole && bytes && tac::testing::Crc32Text(*bytes) == line.substr(0, 8);
    const std::filesystem::path file(path);
    if (!file.is_absolute() || file.parent_path() == std::filesystem::current_path()) {
      checked.names.insert(file.filename().string());
    }
  }
  return checked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = tac::fuzz::ScratchDir() + "/shared";
  static const bool inDir = mkdir(dir.c_str(), 0755) == 0 && chdir(dir.c_str()) == 0;
  FUZZ_CHECK(inDir);
  for (const std::string& name : Names()) std::filesystem::remove_all(name);

  tac::fuzz::InputReader input(data, size);
  const uint8_t flags = input.Byte();
  const std::string marker = input.Text(input.Byte() % 96);
  // The pid is the marker's first line, read as every DOS text file is read.
  const std::vector<std::string> markerLines = tac::SplitDosLines(marker);
  const std::string pid = markerLines.empty() ? std::string() : markerLines.front();
  const std::string scratchPid = AllDigits(pid) ? pid : "4242";

  // Other names beside the files: the rest of the input, split at "/" (no name holds one).
  std::string rest = input.Rest();
  std::vector<std::string> others;
  for (size_t start = 0; start <= rest.size();) {
    size_t end = std::min(rest.find('/', start), rest.size());
    const std::string name = rest.substr(start, std::min<size_t>(end - start, 60));
    start = end + 1;
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos ||
        IsSharedOrLock(name)) {
      continue;
    }
    others.push_back(name);
    tac::fuzz::WriteScratchFile("shared/" + name, "other " + name);
  }

  for (size_t i = 0; i < 3; ++i) {
    tac::fuzz::WriteScratchFile(std::string("shared/") + kShared[i],
                                std::string("old ") + kShared[i]);
    if ((flags >> i) & 1) {
      tac::fuzz::WriteScratchFile(std::string("shared/") + kShared[i] + ".new-" + scratchPid,
                                  std::string("new ") + kShared[i]);
    }
  }
  if ((flags & 8) != 0)
    tac::fuzz::WriteScratchFile(std::string("shared/") + tac::kSaveMarkerName, marker);
  // A marker naming a file of another directory was planted: it is refused whole.
  const bool finishes = (flags & 8) != 0 && AllDigits(pid) && !NamesAnotherDirectory(markerLines);
  // A marker that names its files with checksums, or its entry by where it lies, only
  // finishes a change that got there whole, and only puts those files in place. Here no
  // history exists, so a marker with an entry never finishes.
  const Checked checked = CheckedLines(markerLines, pid);

  std::map<std::string, std::string> expected;
  for (const char* shared : kShared) {
    const bool renamed =
        finishes && (!checked.form || (checked.whole && checked.names.count(shared) > 0));
    const std::optional<std::string> scratch =
        renamed ? Read(std::string(shared) + ".new-" + pid) : std::nullopt;
    expected[shared] = scratch ? *scratch : *Read(shared);
  }

  { const tac::SharedFilesLock lock(std::chrono::milliseconds(100)); }

  for (const char* shared : kShared) FUZZ_CHECK(Read(shared) == expected[shared]);
  FUZZ_CHECK(!Read(tac::kSaveMarkerName));
  for (const std::string& name : Names()) FUZZ_CHECK(!IsScratchName(name));
  for (const std::string& name : others) {
    if (!IsScratchName(name)) FUZZ_CHECK(Read(name) == "other " + name);
  }
  return 0;
}
