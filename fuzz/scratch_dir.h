#pragma once
// A scratch directory for the targets that read files: made once per run under $TMPDIR
// (or /tmp), and removed with its contents when the run ends.
#include <string>
#include <string_view>

namespace tac::fuzz {

// The directory's absolute path, without a trailing slash.
const std::string& ScratchDir();

// Writes `bytes` as the file `name` in the scratch directory (replacing it) and returns
// its path.
std::string WriteScratchFile(std::string_view name, std::string_view bytes);

}  // namespace tac::fuzz
