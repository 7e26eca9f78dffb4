#pragma once
// The review of the message entered in this session.
#include "door/door_keys.h"
#include "door/message.h"
#include "tools/terminal.h"

namespace tac {

void ReviewMessage(Terminal& t, DoorKeys& keys, const Message& message);

}  // namespace tac
