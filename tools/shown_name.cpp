#include "tools/shown_name.h"

namespace tac {

std::string ShownName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    if (IsControlByte(static_cast<unsigned char>(c))) c = '?';
  }
  return shown;
}

}  // namespace tac
