#include <cstdio>

int main() {
  std::puts("tgrsweep: not built yet");
  return 0;
}
