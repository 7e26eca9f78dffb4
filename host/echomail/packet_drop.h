#pragma once
// A packet put into the tosser's inbound so that a tosser never reads half of it: written
// under a name no tosser takes (gvtacbrd.new-<pid>), flushed, then given a fresh name
// XXXXXXXX.pkt (eight hex digits) that replaces no file there.
#include <cstdint>
#include <string>
#include <string_view>

namespace tac::host {

// Puts `bytes` into the directory `inbound` as a new packet and returns its path. Names
// are tried from `nextName` on (a pass starts it at the time, so the tosser takes the
// packets in the order written), which is left past the name given. A scratch file of a
// writer no longer running is deleted first. Throws a Failure when it cannot be written;
// nothing is left behind then.
std::string DropPacket(const std::string& inbound, std::string_view bytes, uint32_t& nextName);

}  // namespace tac::host
