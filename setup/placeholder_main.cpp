#include <cstdio>

int main() {
  std::puts("gvtacset: not built yet");
  return 0;
}
