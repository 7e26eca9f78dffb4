#pragma once
// The message editor: up to MaxLines lines of 70 characters into the session's message.
#include <cstdint>

#include "door/door_keys.h"
#include "door/message.h"
#include "tools/terminal.h"

namespace tac {

// Asks before a message already entered is erased; then reads the lines into `message`
// and sets its count. `messageSaved` is cleared once the old lines are gone, so the new
// message may be saved again.
void EditMessage(Terminal& t, DoorKeys& keys, int16_t maxLines, Message& message,
                 bool& messageSaved);

}  // namespace tac
