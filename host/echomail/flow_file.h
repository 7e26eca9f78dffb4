#pragma once
// A flow file of the BSO outbound (0000PPPP.?lo): one file to send a line, its first
// character telling what becomes of the file once sent: "^" or "-" delete it, "#" cut it
// to nothing, "~" or "!" skip the line (sent already), "@" or none leave it as it is.
// Flow files are written by the tosser, whose other users may be strangers: the reader is
// bounded, and a line's path is only a text until the outbound's reader checks it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tac::host {

// The largest flow file read, and the longest line taken as a path.
inline constexpr size_t kLargestFlowFile = 2 * 1024 * 1024;
inline constexpr size_t kLongestFlowLine = 4096;

enum class AfterSending { kLeave, kDelete, kTruncate, kSkip };

struct FlowLine {
  AfterSending after = AfterSending::kLeave;
  std::string path;      // as written; empty for a line that names nothing
  size_t number = 0;     // from 1
  bool tooLong = false;  // longer than kLongestFlowLine: its path is dropped
};

// The lines of a flow file's text (ended by LF or CR LF, a last line without its end
// counted); blank lines are left out.
std::vector<FlowLine> ParseFlowFile(std::string_view text);

}  // namespace tac::host
