#include "door/door.h"

namespace tac {

// Placeholders until saving and telegrams land.
void Door::SaveMessage() {}
void Door::SendTelegram(int16_t) {}
void Door::ReactivateMessage() {}

}  // namespace tac
