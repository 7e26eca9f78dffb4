#include "console/info_request.h"

#include <cstdio>
#include <string>

namespace tac {
namespace {

void WriteAll(const std::string& text, std::FILE* stream) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

std::string VersionLine(std::string_view name) {
  return std::string(name) + " " + std::string(TacboardVersion()) + "\n";
}

// A word as the sysop typed it, safe on a terminal: bytes outside printable ASCII as
// \xNN, and a long one cut.
std::string Shown(std::string_view word) {
  constexpr size_t kMostShown = 60;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (size_t i = 0; i < word.size() && i < kMostShown; ++i) {
    const auto byte = static_cast<unsigned char>(word[i]);
    if (byte >= 0x20 && byte < 0x7f) {
      shown += static_cast<char>(byte);
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    }
  }
  if (word.size() > kMostShown) shown += "...";
  return shown;
}

int UsageError(std::string_view name, std::string_view usage, std::string_view what,
               std::string_view word) {
  WriteAll(
      std::string(name) + ": " + std::string(what) + " " + Shown(word) + "\n" + std::string(usage),
      stderr);
  return kUsageErrorStatus;
}

}  // namespace

std::string_view TacboardVersion() {
  return TACBOARD_VERSION;
}

bool AnswerInfoRequest(int argc, const char* const* argv, std::string_view name,
                       std::string_view usage) {
  if (argc != 2) return false;
  const std::string_view arg = argv[1];
  if (arg == "--help") {
    WriteAll(std::string(usage), stdout);
  } else if (arg == "--version" || arg == "-V") {
    WriteAll(VersionLine(name), stdout);
  } else {
    return false;
  }
  return true;
}

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::string_view name,
                                     std::string_view usage, PlainWords plain) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (!word.starts_with('-')) continue;
    if (word == "-h" || word == "--help") {
      WriteAll(std::string(usage), stdout);
      return 0;
    }
    if (word == "-V" || word == "--version") {
      WriteAll(VersionLine(name), stdout);
      return 0;
    }
    return UsageError(name, usage, "unknown option", word);
  }
  if (plain == PlainWords::kRefused && argc > 1) {
    return UsageError(name, usage, "unexpected argument", argv[1]);
  }
  return std::nullopt;
}

}  // namespace tac
