#include "door/door.h"

namespace tac {

// Placeholder until the review lands.
void Door::ReviewMessage() {}

}  // namespace tac
