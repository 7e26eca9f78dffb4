#pragma once
// The Tacboard directory the benchmarks that run real programs start from: a
// configuration for a sysop "Sysop" on COM1 and an empty status, nothing else.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/status_record.h"

namespace tac::bench {

// Writes `bytes` as the whole of the file at `path`.
void WriteBenchFile(const std::string& path, const std::string& bytes);

// Creates `dir` when missing and writes gvtacbrd.cfg (idle limit `idleMinutes`) and a
// status without a message into it.
void WriteBenchBoard(const std::string& dir, int16_t idleMinutes);

// A fresh directory `base/NAME.XXXXXX` holding shared/ and node/, the node linking the
// shared gvtacbrd.cfg, .dat and .txt as gvhost's nodes do, and made the current directory.
// Nothing, the reason on standard error, when it cannot be made.
std::optional<std::filesystem::path> EnterBenchNode(const std::string& base,
                                                    const std::string& name);

// The lines of a message as callers write them, and the status of that message saved by
// "Ann Caller" with her name shown.
std::vector<std::string> BenchMessageLines();
StatusRecord BenchMessageStatus();

}  // namespace tac::bench
