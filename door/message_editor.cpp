#include "door/door.h"

namespace tac {

// Placeholder until the editor lands.
void Door::EditMessage() {}
int16_t Door::EnteredLineCount() const { return 0; }

}  // namespace tac
