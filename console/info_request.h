#pragma once
// The command line's requests for information, and its unknown options: answered before
// the program does anything else, so that asking (or mistyping) touches no file and no
// line.
#include <optional>
#include <string_view>

namespace tac {

// "1.5.0": the version of the build.
std::string_view TacboardVersion();

// When the command line is exactly one "--help", or "--version" or "-V", writes the usage
// (or "NAME VERSION") to standard output and returns true; otherwise does nothing.
bool AnswerInfoRequest(int argc, const char* const* argv, std::string_view name,
                       std::string_view usage);

// What a program makes of the words of its command line that do not start with '-'.
enum class PlainWords {
  kTaken,    // its own: a file's name, a switch
  kIgnored,  // read by nobody, so that a BBS that adds words of its own still runs it
  kRefused,  // a usage error, as an unknown option is
};

// Status 2: the command line is not the program's.
inline constexpr int kUsageErrorStatus = 2;

// Looks at every word of the command line. The first that starts with '-' decides: -h or
// --help writes the usage, -V or --version "NAME VERSION", to standard output (status 0);
// any other writes "NAME: unknown option WORD" and the usage to standard error (status
// 2). Without such a word, a plain word refused by `plain` is a usage error too. Returns
// the status to end with, or nothing when the program is to run.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::string_view name,
                                     std::string_view usage, PlainWords plain);

}  // namespace tac
