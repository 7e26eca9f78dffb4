#pragma once
// gvtacbrd.ftn, the sysop's settings for sharing the message over echomail: a small text
// file of the Tacboard directory, one "key = value" a line, "#" starting a comment line.
// Tacboard is a point of the sysop's own node (the boss): it writes its packets into the
// tosser's inbound and takes what the tosser queued for it from the BSO outbound. Without
// the file nothing is sent or taken in.
//
//   address  = 21:1/101.9       # this BBS: a point of the boss node
//   boss     = 21:1/101         # the sysop's node, whose tosser links the point
//   password = SECRET           # the packet password the tosser keeps for the point
//   area     = TACBOARD         # the echo area's tag
//   bbs_name = Night Owl BBS    # the origin line's name (default: the set-up's)
//   inbound  = /var/spool/ftn/inbound
//   outbound = /var/spool/ftn/outbound
//   send     = yes
//   receive  = yes
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn/ftn_address.h"

namespace tac::host {

inline constexpr const char* kEchomailSettingsName = "gvtacbrd.ftn";
// The largest settings file read: a few lines of keys.
inline constexpr size_t kLargestEchomailSettings = 16 * 1024;
inline constexpr size_t kLongestPassword = 8;

struct EchomailSettings {
  ftn::FtnAddress address;
  ftn::FtnAddress boss;
  std::string password;  // empty: none
  std::string area;
  std::string bbsName;  // CP437; empty: the set-up's BBS name
  std::string inbound;  // as written; relative to the Tacboard directory
  std::string outbound;
  bool send = true;
  bool receive = true;
};

// What a settings file's text says, or, for each line that is wrong, why ("line 3: ...");
// a key missing or a rule between keys broken (the address no point of the boss) is a
// problem too.
struct ParsedEchomailSettings {
  std::optional<EchomailSettings> settings;  // none when there is any problem
  std::vector<std::string> problems;
};
ParsedEchomailSettings ParseEchomailSettings(std::string_view text);

// Whether `tag` may name the area: letters, digits, ".", "_" and "-", 1 to 60 of them.
bool PlainAreaTag(std::string_view tag);

// The settings of the Tacboard directory `tacboardDir`: nothing when it has no
// gvtacbrd.ftn; the parse's problems when it holds any. The file is opened as every file
// of the Tacboard directory is (no link, no FIFO) and read up to its bound; a larger one
// is a problem. Throws a Failure when it cannot be read.
std::optional<ParsedEchomailSettings> ReadEchomailSettings(const std::string& tacboardDir);

// The directory `configured` names, for the Tacboard directory `tacboardDir`.
std::string SettingsPath(const std::string& tacboardDir, const std::string& configured);

// Why the directory at `path` cannot be the inbound or outbound: missing, no directory, a
// symbolic link, not writable by this program. Empty when it can.
std::string DirectoryProblem(const std::string& path);

}  // namespace tac::host
