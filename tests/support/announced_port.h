#pragma once
// The port gvhost telnet listens on, as it announces it on its standard output.
// Header-only, so that the benchmarks can use it without the test libraries.
#include <poll.h>
#include <unistd.h>

#include <regex>
#include <string>

namespace tac::testing {

// Reads `fd` until a line names the loopback port ("127.0.0.1:PORT,"), the output ends or
// 20 s pass without a byte. Returns the port, 0 if none was named; `said` keeps all read.
inline int ReadAnnouncedPort(int fd, std::string& said) {
  std::smatch found;
  while (!std::regex_search(said, found, std::regex(R"(127\.0\.0\.1:(\d+),)"))) {
    pollfd wait{fd, POLLIN, 0};
    char buffer[256];
    if (poll(&wait, 1, 20000) <= 0) return 0;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return 0;
    said.append(buffer, static_cast<size_t>(n));
  }
  return std::stoi(found[1]);
}

}  // namespace tac::testing
