#include "host/files/door_info_file.h"

#include "host/host_error.h"
#include "records/control_byte.h"
#include "records/dos_text.h"

namespace tac::host {
namespace {

std::string DateText(const std::tm& t) {
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &t);
  return text;
}

std::string TimeText(const std::tm& t) {
  char text[8];
  std::strftime(text, sizeof text, "%H:%M", &t);
  return text;
}

std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) line.push_back(c == '\r' || c == '\n' ? ' ' : c);
  return line;
}

std::string Flag(bool on) {
  return on ? "TRUE" : "FALSE";
}

}  // namespace

std::string CheckCallerName(const std::string& name) {
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r' || byte == '\n') return "a caller's name cannot hold a line end";
    if (IsControlByte(byte)) {
      return "a caller's name cannot hold control characters (bytes 0-31 and 127)";
    }
  }
  return {};
}

std::vector<std::string> DoorInfoLines(const CallerDetails& caller, std::time_t now) {
  std::string problem = CheckCallerName(caller.Name);
  if (!problem.empty()) throw HostError(problem);
  std::tm t{};
  localtime_r(&now, &t);
  return {
      std::to_string(caller.Node),                               // 1 node
      caller.Name,                                               // 2 caller's name
      "Linux",                                                   // 3 calling from
      "000-000-0000",                                            // 4 phone
      caller.Local ? "0" : std::to_string(kRemoteConnectSpeed),  // 5 connect speed
      std::to_string(caller.Port),                               // 6 port
      std::to_string(caller.Minutes),                            // 7 minutes left
      DateText(t),                                               // 8 date of this call
      TimeText(t),                                               // 9 time of this call
      Flag(caller.Ansi),                                         // 10 ANSI
      std::to_string(caller.Level),                              // 11 security level
      "80",                                                      // 12 screen width
      "25",                                                      // 13 screen rows
      OneLine(caller.BbsName),                                   // 14 BBS name
      OneLine(caller.SysopName),                                 // 15 sysop's name
      "8N1",                                                     // 16 line settings
      "1",                                                       // 17 calls today
      "0",                                                       // 18 uploads
      "0",                                                       // 19 downloads
      "N",                                                       // 20 expert mode
      Flag(caller.HardwareFlow),                                 // 21 hardware flow
  };
}

std::vector<std::string> CallersLines(const CallerDetails& caller) {
  return {
      "Node " + std::to_string(caller.Node),
      caller.Local ? "Connection: LOCAL"
                   : "Connection: REMOTE " + std::to_string(kRemoteConnectSpeed),
      caller.Ansi ? "Terminal: ANSI" : "Terminal: TTY",
  };
}

void WriteDoorInfo(const std::string& path, const CallerDetails& caller) {
  WriteDosTextFile(path, DoorInfoLines(caller, std::time(nullptr)));
}

void WriteCallers(const std::string& path, const CallerDetails& caller) {
  WriteDosTextFile(path, CallersLines(caller));
}

}  // namespace tac::host
