#pragma once
// Another member of the BBS's group, for the tests of what such a member can plant in the
// directories the group may write (the Tacboard directory, the display directory).
#include <chrono>
#include <functional>
#include <string>

namespace tac::testing {

// Makes `path` (made when missing) a directory the group may write, as the sysop's guide
// sets the Tacboard directory up: mode 2770; as root, with nobody's group, and the
// directories above it opened for passing through so that nobody reaches it.
void MakeGroupDirectory(const std::string& path);

// Runs `plant` in a child process as a member of the group of MakeGroupDirectory: as
// root, the user nobody with only that group (so it writes only what the group may);
// otherwise this user. True when `plant` returned.
bool AsGroupMember(const std::function<void()>& plant);

// Runs `work` in a child process; true when it returned within `limit`. A child still
// running then (asleep in an open(), say) is killed.
bool EndsWithin(std::chrono::milliseconds limit, const std::function<void()>& work);

}  // namespace tac::testing
