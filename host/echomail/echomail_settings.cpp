#include "host/echomail/echomail_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "ftn/echo_message.h"
#include "host/files/dir_path.h"
#include "records/cp437_text.h"
#include "records/failure.h"
#include "records/plain_file.h"
#include "records/whole_file.h"

namespace tac::host {
namespace {

bool Blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (Blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// The keys, in the order a sysop writes them.
enum class Key {
  kAddress,
  kBoss,
  kPassword,
  kArea,
  kBbsName,
  kInbound,
  kOutbound,
  kSend,
  kReceive
};
constexpr std::array<std::pair<std::string_view, Key>, 9> kKeys = {{
    {"address", Key::kAddress},
    {"boss", Key::kBoss},
    {"password", Key::kPassword},
    {"area", Key::kArea},
    {"bbs_name", Key::kBbsName},
    {"inbound", Key::kInbound},
    {"outbound", Key::kOutbound},
    {"send", Key::kSend},
    {"receive", Key::kReceive},
}};
constexpr std::array<Key, 5> kRequired = {Key::kAddress, Key::kBoss, Key::kArea, Key::kInbound,
                                          Key::kOutbound};

std::string_view KeyName(Key key) {
  for (const auto& [name, known] : kKeys) {
    if (known == key) return name;
  }
  return {};
}

std::optional<bool> YesNo(std::string_view value) {
  if (value == "yes") return true;
  if (value == "no") return false;
  return std::nullopt;
}

// Why `value` is no good for `key` (empty: it is), with it stored in `settings`.
std::string Take(Key key, std::string_view value, EchomailSettings& settings) {
  switch (key) {
    case Key::kAddress:
    case Key::kBoss: {
      std::optional<ftn::FtnAddress> address = ftn::ParseFtnAddress(value);
      if (!address) return "is no FTN address such as 21:1/101.9";
      (key == Key::kAddress ? settings.address : settings.boss) = *address;
      return {};
    }
    case Key::kPassword:
      if (value.size() > kLongestPassword) return "is longer than 8 bytes";
      if (HasControl(value) || value.find(' ') != std::string_view::npos) {
        return "holds a blank or a control character";
      }
      settings.password = value;
      return {};
    case Key::kArea:
      if (!PlainAreaTag(value)) {
        return "is no plain area tag (1 to 60 letters, digits, \".\", \"_\" or \"-\")";
      }
      settings.area = value;
      return {};
    case Key::kBbsName: {
      std::optional<std::string> cp437 = Utf8ToCp437(value);
      if (!cp437) return "is not UTF-8 text that CP437 can hold";
      if (cp437->size() > ftn::kLongestBbsName) return "is longer than 60 characters";
      if (HasControl(*cp437)) return "holds a control character";
      settings.bbsName = *cp437;
      return {};
    }
    case Key::kInbound:
    case Key::kOutbound:
      if (value.empty()) return "names no directory";
      if (HasControl(value)) return "holds a control character";
      (key == Key::kInbound ? settings.inbound : settings.outbound) = value;
      return {};
    case Key::kSend:
    case Key::kReceive: {
      std::optional<bool> on = YesNo(value);
      if (!on) return "is neither yes nor no";
      (key == Key::kSend ? settings.send : settings.receive) = *on;
      return {};
    }
  }
  return "is not understood";
}

}  // namespace

bool PlainAreaTag(std::string_view tag) {
  if (tag.empty() || tag.size() > ftn::kLongestAreaTag) return false;
  return std::all_of(tag.begin(), tag.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

ParsedEchomailSettings ParseEchomailSettings(std::string_view text) {
  ParsedEchomailSettings parsed;
  EchomailSettings settings;
  std::array<bool, kKeys.size()> given{};
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::string where = "line " + std::to_string(++number) + ": ";
    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      parsed.problems.push_back(where + "no \"key = value\"");
      continue;
    }
    const std::string_view name = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    const auto known = std::find_if(kKeys.begin(), kKeys.end(),
                                    [&](const auto& key) { return key.first == name; });
    if (known == kKeys.end()) {
      const std::string shown = HasControl(name) ? std::string("?") : std::string(name);
      parsed.problems.push_back(where + "unknown key \"" + shown + "\"");
      continue;
    }
    const size_t index = static_cast<size_t>(known - kKeys.begin());
    if (given[index]) {
      parsed.problems.push_back(where + std::string(name) + " is given twice");
      continue;
    }
    given[index] = true;
    const std::string why = Take(known->second, value, settings);
    if (!why.empty()) parsed.problems.push_back(where + std::string(name) + " " + why);
  }
  for (Key key : kRequired) {
    if (!given[static_cast<size_t>(key)]) {
      parsed.problems.push_back(std::string(KeyName(key)) + " is missing");
    }
  }
  if (parsed.problems.empty()) {
    const ftn::FtnAddress& own = settings.address;
    const ftn::FtnAddress& boss = settings.boss;
    if (boss.point != 0)
      parsed.problems.push_back("boss " + ftn::FormatFtnAddress(boss) + " is a point, not a node");
    if (own.point == 0 || own.zone != boss.zone || own.net != boss.net || own.node != boss.node) {
      parsed.problems.push_back("address " + ftn::FormatFtnAddress(own) + " is no point of " +
                                ftn::FormatFtnAddress(boss));
    }
  }
  if (parsed.problems.empty()) parsed.settings = std::move(settings);
  return parsed;
}

std::optional<ParsedEchomailSettings> ReadEchomailSettings(const std::string& tacboardDir) {
  const std::string path = InDir(tacboardDir, kEchomailSettingsName);
  FileDescriptor fd = OpenPlainFile(path, O_RDONLY);
  if (!fd.valid()) return std::nullopt;
  const std::string bytes = ReadBytesAt(fd.get(), 0, kLargestEchomailSettings + 1, path);
  if (bytes.size() > kLargestEchomailSettings) {
    return ParsedEchomailSettings{
        .settings = std::nullopt,
        .problems = {"the file is larger than " + std::to_string(kLargestEchomailSettings) +
                     " bytes"}};
  }
  ParsedEchomailSettings parsed = ParseEchomailSettings(bytes);
  // The packet password lets whoever reads it write packets as this point: like any
  // password kept for a program, it stays with the programs' user alone.
  struct stat info {};
  if (parsed.settings && !parsed.settings->password.empty() && fstat(fd.get(), &info) == 0 &&
      (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    parsed.settings.reset();
    parsed.problems.push_back(
        "the file holds the packet password and its group or others may read or write it "
        "(chmod 600 it, owned by the programs' user)");
  }
  return parsed;
}

std::string SettingsPath(const std::string& tacboardDir, const std::string& configured) {
  if (configured.starts_with('/') || tacboardDir.empty() || tacboardDir == ".") return configured;
  return InDir(tacboardDir, configured);
}

std::string DirectoryProblem(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? "does not exist"
                           : std::string("cannot be examined: ") + std::strerror(errno);
  }
  if (S_ISLNK(st.st_mode)) return "is a symbolic link, which is not followed";
  if (!S_ISDIR(st.st_mode)) return "is not a directory";
  if (access(path.c_str(), W_OK | X_OK) != 0) return "is not writable by this user";
  return {};
}

}  // namespace tac::host
