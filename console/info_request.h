#pragma once
// A command line of exactly "--help" or "--version": answered on standard output before
// the program does anything else, so that asking touches no file and no line.
#include <string_view>

namespace tac {

// "1.5.0": the version of the build.
std::string_view TacboardVersion();

// When the command line is exactly one "--help" or "--version", writes the usage (or
// "NAME VERSION") to standard output and returns true; otherwise does nothing.
bool AnswerInfoRequest(int argc, const char* const* argv, std::string_view name,
                       std::string_view usage);

}  // namespace tac
