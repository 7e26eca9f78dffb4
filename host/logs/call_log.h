#pragma once
// A node's call log: a readable record of the calls on one node, appended call after
// call. Each call opens with one time-stamped heading; then come the door's local
// screens as plain lines of text (see screen_text.h), the sysop's log lines of the call
// as "gvhost: ..." (sysop_log.h) and the call's end. The file is
// kept below kMostCallLogBytes: past that, the oldest calls are dropped when the next
// call begins.
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "host/logs/screen_text.h"
#include "host/logs/sysop_log.h"
#include "records/file_descriptor.h"

namespace tac::host {

inline constexpr long kMostCallLogBytes = 512 * 1024;

// The call log's name in a BBS's node directory.
inline constexpr const char* kCallLogName = "tacboard-calls.log";

class CallLog : public SysopLogCopy {
 public:
  // Opens the log at `path` (made when missing; a symbolic link is not followed) and
  // writes the heading; `utf8Screen`: the programs, sharing gvhost's locale, draw their
  // screens in UTF-8. Then "=== YYYY-MM-DD HH:MM:SS `title` ===", the sysop's lines kept
  // for the call log, and from then on every line of the sysop's log until the call's
  // end. Throws a HostError when the file cannot be opened.
  CallLog(const std::string& path, std::string_view title, bool utf8Screen = LocaleIsUtf8());
  ~CallLog();
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  // Bytes the programs sent to their local screen.
  void Screen(std::string_view bytes);
  // The screen as it stands goes into the log, then "--- `ending` ---".
  void End(std::string_view ending);
  // The last line of text the local screen showed (the door's last words).
  std::string LastLine() const { return screen_.LastLine(); }

  void SysopLine(std::string_view line) override;

 private:
  void Write(std::string_view text);

  std::string path_;
  FileDescriptor fd_;
  ScreenText screen_;
  bool ended_ = false;
};

// The heading's time stamp, local time: "2026-12-25 01:02:03".
std::string LogTimeStamp();

}  // namespace tac::host
