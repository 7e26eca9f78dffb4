#pragma once
// The sysop's log: what gvhost has to tell the sysop (each call's start and end, every
// failure) goes to syslog(3) under the ident "gvhost", to standard error as
// "gvhost: ..." unless that is kept off (a door, whose standard error a BBS may pass on
// to its caller), and into the node's call log while one is open. Nothing here ever
// reaches a caller.
//
//   LogInfo("call on node 2: Ann Lee, telnet socket");
//   LogError("no gvtacbrd.cfg in /srv/tacboard: run gvtacset there first");
#include <string>
#include <string_view>
#include <vector>

namespace tac::host {

enum class LogLevel { kInfo, kWarning, kError };

// One line for the sysop, as LogLineText gives it.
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

// From now on the log goes to standard error no more (it is the caller's line, or a BBS
// may show it to the caller).
void KeepStandardErrorForTheCaller();

// Whether standard error is the same open file as descriptor `fd` (the same terminal,
// socket or pipe), so that writing there would reach whoever is on `fd`.
bool StandardErrorIsSameAs(int fd);

// The text of a line as it is logged: a control character (C0, DEL, C1 as one byte or as
// UTF-8) and every byte that is no part of a UTF-8 character as '?', cut at
// kMostLogLine bytes. A caller's name may hold escape sequences; the log stays plain
// UTF-8 text.
std::string LogLineText(std::string_view text);

// A caller's name as the door shows it (CP437) in the log's UTF-8: "Jos" and byte 130
// read "José" there.
std::string CallerNameForLog(std::string_view cp437);

// Where the sysop's lines go besides syslog while a call's log is open.
class SysopLogCopy {
 public:
  virtual void SysopLine(std::string_view line) = 0;

 protected:
  ~SysopLogCopy() = default;
};

// From now on each line goes to `copy` as well (null: to none). A copy that is set first
// takes the lines kept for it.
void CopySysopLogTo(SysopLogCopy* copy);

// Lines logged before a call's log opens are kept (the first kMostKeptLines) for it, until
// a copy takes them: a door's call log then holds why a call was not served.
inline constexpr size_t kMostKeptLines = 32;
void KeepLinesForTheCallLog();
// Whether lines wait for a call log that never opened.
bool LinesKeptForTheCallLog();

}  // namespace tac::host
