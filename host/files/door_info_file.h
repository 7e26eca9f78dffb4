#pragma once
// The files a host writes before it starts the programs for a caller: the 21-line door
// information file the door is given on its command line, and callers.tmp, which the
// logon viewer scans for "ANSI" and "LOCAL".
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace tac::host {

inline constexpr const char* kDoorInfoName = "GVDOORS.DAT";
inline constexpr const char* kCallersName = "callers.tmp";
// What line 5 holds for a remote caller: the connect speed. 0 marks a local session.
inline constexpr int kRemoteConnectSpeed = 38400;

struct CallerDetails {
  std::string Name;
  int16_t Level = 10;
  int16_t Minutes = 60;
  int16_t Port = 1;
  bool Ansi = true;
  bool Local = false;
  bool HardwareFlow = false;
  int Node = 1;
  std::string BbsName = "Gavelin BBS";
  std::string SysopName = "Sysop";
};

// Empty when the name can stand on line 2, else why not: a line end would shift every
// later line, and other control bytes (an ESC sequence) would reach callers' terminals.
std::string CheckCallerName(const std::string& name);

// The 21 lines, without their ends; `now` fills the date and time lines.
std::vector<std::string> DoorInfoLines(const CallerDetails& caller, std::time_t now);
// Lines for callers.tmp. The caller's name is left out: a name holding "ANSI" or
// "LOCAL" would change what the viewer reads.
std::vector<std::string> CallersLines(const CallerDetails& caller);

// Write the files (DOS text, CR LF), replacing old ones. Throw a Failure when that fails.
void WriteDoorInfo(const std::string& path, const CallerDetails& caller);
void WriteCallers(const std::string& path, const CallerDetails& caller);

}  // namespace tac::host
