#pragma once
// Telegrams a door wrote in its node's directory. Where the display directory is the
// Tacboard directory itself, the door (which runs in the node) writes a telegram for
// user N as N.BBS in the node's directory; the host passes each such file on to the
// Tacboard directory, where the users' telegram files are, when the call ends (and, for a
// call cut short, when the node's next call starts). So a call costs the same however
// many users there are, instead of a link for every user's file in every node.
#include <string>

namespace tac::host {

// Appends each telegram file of `nodeDir` (a plain file whose name is a user's telegram
// file, records/telegram_file.h; links are passed over) to the file of that name in
// `tacboardDir`, both held as telegram files are (OpenTelegramFile), flushed, and then
// deletes it from the node. Returns how many were passed on; a file that cannot be is
// left for the next time and logged.
int PassOnNodeTelegrams(const std::string& nodeDir, const std::string& tacboardDir);

}  // namespace tac::host
