#pragma once
// The sysop's log: what gvhost has to tell the sysop (each call's start and end, every
// failure) goes to syslog(3) under the ident "gvhost" and, unless standard error is the
// caller's own line, to standard error as "gvhost: ..." as well. Nothing here ever
// reaches a caller.
//
//   LogInfo("call on node 2: Ann Lee, telnet socket");
//   LogError("no gvtacbrd.cfg in /srv/tacboard: run gvtacset there first");
#include <string>
#include <string_view>

namespace tac::host {

enum class LogLevel { kInfo, kWarning, kError };

// One line for the sysop. Control bytes (a caller's name may hold escape sequences) are
// shown as '?', and a line is cut at kMostLogLine bytes.
void LogToSysop(LogLevel level, std::string_view text);
inline void LogInfo(std::string_view text) {
  LogToSysop(LogLevel::kInfo, text);
}
inline void LogWarning(std::string_view text) {
  LogToSysop(LogLevel::kWarning, text);
}
inline void LogError(std::string_view text) {
  LogToSysop(LogLevel::kError, text);
}

inline constexpr size_t kMostLogLine = 1024;

// Standard error is the caller's line (a BBS that gives the door one terminal or socket
// for all three streams): from now on the log goes to syslog alone.
void KeepStandardErrorForTheCaller();

// Whether standard error is the same open file as descriptor `fd` (the same terminal,
// socket or pipe), so that writing there would reach whoever is on `fd`.
bool StandardErrorIsSameAs(int fd);

// The text of a line as it is logged: control bytes as '?', cut at kMostLogLine.
std::string LogLineText(std::string_view text);

}  // namespace tac::host
