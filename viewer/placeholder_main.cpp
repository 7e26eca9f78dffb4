#include <cstdio>

int main() {
  std::puts("tacshowr: not built yet");
  return 0;
}
