#pragma once
// The files a node directory links to the Tacboard directory's own, by their DOS names:
// the configuration, the message's status and text, and the sysop's default message.
#include <array>

#include "records/config_record.h"
#include "records/status_record.h"

namespace tac::board {

inline constexpr std::array<const char*, 4> kNodeLinkedFiles = {
    kConfigFileName, kStatusFileName, kMessageFileName, kDefaultMessageFileName};

}  // namespace tac::board
