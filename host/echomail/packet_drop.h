#pragma once
// A packet put into the tosser's inbound so that a tosser never reads half of it: written
// under a name no tosser takes (gvtacbrd.new-<pid>), flushed, then given a fresh name
// XXXXXXXX.pkt (eight hex digits) that replaces no file there.
#include <ctime>
#include <string>
#include <string_view>

namespace tac::host {

// Puts `bytes` into the directory `inbound` as a new packet and returns its path. A
// scratch file of a writer no longer running is deleted first. Throws a Failure when it
// cannot be written; nothing is left behind then.
std::string DropPacket(const std::string& inbound, std::string_view bytes, std::time_t now);

}  // namespace tac::host
