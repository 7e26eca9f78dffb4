#pragma once
// Where the configuration's work and display directories are for a Tacboard directory:
// the programs take a relative one from the directory they run in, which for a node is
// the node's own directory, not the Tacboard directory.
#include <optional>
#include <string>
#include <string_view>

#include "records/config_record.h"

namespace tac::host {

// A configured directory ("./", "TELEGRAMS\", "C:\GV\WORK\") that is relative: its parts
// inside the Tacboard directory joined with '/', "" for the Tacboard directory itself.
// Nothing for an absolute one or one that climbs out with "..".
std::optional<std::string> InsideBoard(std::string_view configured);

// The configuration of the Tacboard directory; a HostError when it has none.
ConfigRecord ReadBoardConfig(const std::string& tacboardDir);

// The user index the door reads for callers of this Tacboard directory.
std::string BoardUserIndexPath(const std::string& tacboardDir, const ConfigRecord& config);

// The caller's number in the board's user index, found (and with `add`, the caller added
// when missing) in one pass over it; 0 when the caller has none. A caller is served even
// when the index cannot be read or changed: that only costs a line in the sysop's log.
int CallerOnBoard(const std::string& tacboardDir, const ConfigRecord& config,
                  const std::string& name, bool add);

}  // namespace tac::host
