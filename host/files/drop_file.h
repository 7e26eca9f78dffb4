#pragma once
// Drop files that modern BBSes write for a door: DOOR32.SYS and DOOR.SYS, read leniently,
// since BBSes are known to write odd values (a handle of -1, minutes given in seconds,
// blank or missing lines, LF-only line ends).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tac::host {

enum class DropKind { kDoor32, kDoorSys };

struct DropInfo {
  DropKind Kind = DropKind::kDoor32;
  // The user's name, from the line every BBS fills with it (DOOR.SYS line 10, DOOR32.SYS
  // line 7), and the alias a BBS may add (DOOR.SYS line 36, a chat handle on some BBSes;
  // DOOR32.SYS has none beyond line 7). A line left blank, "-1" or "0" gives the other.
  std::string Name;
  std::string Alias;
  int16_t Level = 0;
  int16_t Minutes = 0;
  bool Ansi = false;
  bool Local = false;        // the BBS marks the caller as sitting at its own console
  std::optional<long> Node;  // as written; none when the line holds no whole number
  // DOOR32.SYS: the connection type (0 local, 1 serial, 2 telnet) and its handle, the
  // descriptor number of the caller's socket for a telnet connection.
  int CommType = -1;
  std::optional<long> Handle;
};

// The DOOR32.SYS connection type of a caller whose socket the BBS hands over.
inline constexpr int kTelnetCommType = 2;

// Minutes left when a drop file gives none or a negative (unknown) value, and the most a
// caller is given: a whole day.
inline constexpr int16_t kDefaultMinutes = 60;
inline constexpr int16_t kMostMinutesLeft = 1440;

// By the file's name when it is DOOR32.SYS or DOOR.SYS in any case, else by its content.
std::optional<DropKind> DetectDropKind(std::string_view fileName,
                                       const std::vector<std::string>& lines);

DropInfo ParseDoor32(const std::vector<std::string>& lines);
DropInfo ParseDoorSys(const std::vector<std::string>& lines);

// The largest drop file read: real ones are well under a kilobyte.
inline constexpr long kMaxDropFileBytes = 64 * 1024;

// Reads, detects and parses; throws a HostError when the file cannot be read, is empty,
// too large, a device, of neither kind or names no caller.
DropInfo ReadDropFile(const std::string& path);

std::string DropKindName(DropKind kind);

// The name the caller goes by: the alias when `useAlias` and one is given, else the name.
std::string CallerNameOf(const DropInfo& info, bool useAlias);

}  // namespace tac::host
