// What a flood of typed-ahead input costs gvhost's bridge: a door whose caller sends as
// much as gvhost takes, up to MEGABYTES or for SECONDS, while gvhost's resident memory is
// sampled; then SIGTERM, timed until gvhost has ended. The caller is on gvhost's standard
// input (stdio) or on a loopback TCP socket handed over in DOOR32.SYS (socket).
//   flood_bench BIN_DIR [MEGABYTES = 200] [SECONDS = 20] [stdio | socket]
// Prints the figures; exits 1 when the peak resident memory reaches 16 MB or the end
// takes a second or more.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_board.h"
#include "host/call/child_process.h"
#include "host/call/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;

// A field of /proc/PID/status in kB (VmRSS, VmHWM); 0 once the process is gone.
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

// A connected pair of loopback TCP sockets: the caller's end and the one handed over.
bool LoopbackPair(int& caller, int& handedOver) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  caller = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  ok = ok && caller >= 0 &&
       connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  handedOver = ok ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  if (listener >= 0) close(listener);
  return ok && handedOver >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: flood_bench BIN_DIR [MEGABYTES] [SECONDS]\n");
    return 2;
  }
  std::string bin = argv[1];
  long megabytes = argc > 2 ? std::stol(argv[2]) : 200;
  int seconds = argc > 3 ? std::stoi(argv[3]) : 20;
  bool overSocket = argc > 4 && std::string(argv[4]) == "socket";
  signal(SIGPIPE, SIG_IGN);

  std::string root =
      std::filesystem::temp_directory_path() / ("flood-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(root + "/tacboard");
  std::filesystem::create_directories(root + "/node");
  tac::bench::WriteBenchBoard(root + "/tacboard", 5);
  tac::host::PtyPair screen(tac::host::WindowSize{25, 80});
  tac::host::ChildSpec spec;
  spec.argv = {bin + "/gvhost",    "door",  "--dropfile", root + "/node/DOOR32.SYS", "--dir",
               root + "/tacboard", "--bin", bin};
  spec.terminal = screen.slave_path();
  int flood = -1;  // the caller's end
  int handedOver = -1;
  if (overSocket) {
    if (!LoopbackPair(flood, handedOver)) {
      std::perror("loopback socket");
      return 2;
    }
    spec.inherit_fd = handedOver;
  } else {
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) return 2;
    spec.stdin_fd = input[0];
    handedOver = input[0];
    flood = input[1];
  }
  tac::bench::WriteBenchFile(root + "/node/DOOR32.SYS",
                             "2\r\n" + std::to_string(overSocket ? handedOver : -1) +
                                 "\r\n38400\r\nBBS\r\n7\r\nAnn Lee\r\nannie\r\n"
                                 "20\r\n60\r\n1\r\n1\r\n");
  tac::host::ChildProcess gvhost(spec);
  close(handedOver);
  fcntl(flood, F_SETFL, O_NONBLOCK);
  // The socket's far end gets the door's output; it is read and thrown away like the screen.
  int output = overSocket ? flood : screen.master();

  const std::string chunk(64 * 1024, 'x');
  long sent = 0;
  long peakKb = 0;
  Clock::time_point start = Clock::now();
  Clock::time_point end = start + std::chrono::seconds(seconds);
  Clock::time_point nextSample = start;
  while (sent < megabytes * 1024 * 1024 && Clock::now() < end) {
    pollfd fds[2] = {{flood, POLLOUT, 0}, {output, POLLIN, 0}};
    poll(fds, 2, 100);
    if (fds[1].revents & POLLIN) {
      char discard[4096];
      [[maybe_unused]] ssize_t n = read(output, discard, sizeof discard);
    }
    if (fds[0].revents & POLLOUT) {
      ssize_t n = write(flood, chunk.data(), chunk.size());
      if (n > 0) sent += n;
    }
    if (Clock::now() >= nextSample) {
      peakKb = std::max(peakKb, StatusKb(gvhost.pid(), "VmRSS"));
      nextSample += std::chrono::milliseconds(100);
    }
  }
  peakKb = std::max(peakKb, StatusKb(gvhost.pid(), "VmHWM"));
  double floodSeconds = std::chrono::duration<double>(Clock::now() - start).count();

  Clock::time_point termAt = Clock::now();
  gvhost.Kill(SIGTERM);
  // The output goes on being read, as a BBS would, until gvhost has ended.
  std::optional<tac::host::ExitStatus> status;
  while (!(status = gvhost.WaitExit(std::chrono::milliseconds(5)))) {
    if (Clock::now() - termAt > std::chrono::seconds(30)) break;
    char discard[4096];
    [[maybe_unused]] ssize_t n = read(output, discard, sizeof discard);
  }
  double endSeconds = std::chrono::duration<double>(Clock::now() - termAt).count();
  close(flood);
  std::filesystem::remove_all(root);

  std::printf("%s: %.1f MB taken by gvhost in %.1f s\n", overSocket ? "socket" : "stdio",
              static_cast<double>(sent) / 1048576.0, floodSeconds);
  std::printf("peak resident memory of gvhost: %.1f MB\n", static_cast<double>(peakKb) / 1024.0);
  std::printf("SIGTERM to end: %.3f s (%s)\n", endSeconds, tac::host::Describe(status).c_str());
  return peakKb < 16 * 1024 && endSeconds < 1.0 ? 0 : 1;
}
