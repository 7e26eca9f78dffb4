#pragma once
// callers.tmp, the file the BBS writes before it starts the viewer: only two words in it
// matter, each found anywhere inside a line.
#include <string_view>

namespace tac {

inline constexpr const char* kCallersFileName = "callers.tmp";

struct CallerFlags {
  bool ansi = false;   // some line holds "ANSI": the caller's terminal takes ANSI
  bool local = false;  // some line holds "LOCAL": the caller sits at the BBS machine
};

// Scans the file for the two words, case-sensitively, as plain substrings of its lines.
// A file that does not open gives neither; a read that fails ends the scan with what was
// found so far. Never throws, and holds one block of the file at a time, so a file of
// binary bytes or of any length is fine.
CallerFlags ScanCallerFile(std::string_view dosName);

}  // namespace tac
