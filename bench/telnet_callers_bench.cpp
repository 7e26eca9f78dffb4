// N callers at once through `gvhost telnet` on loopback, beside a forking socat server
// that sends each caller the same screen bytes: for each N, connects paced 5 ms apart in
// rounds; each caller waits for the logon viewer's message, presses a key at its prompt,
// waits for the door's main menu and quits. Reported per N: the CPU time of the whole
// server tree per call (the server, its calls, the viewers and doors), the median time
// from connect to the first byte and to the viewer's message, the callers that reached
// the main menu, and those shown "Error  70" or no message (a viewer that ended quietly).
//   telnet_callers_bench BIN_DIR [ROUNDS] [N...]   (default 5 rounds of 1 50 200 500)
//   With USERS=<count> in the environment the user index holds that many users.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_board.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/dos_text.h"
#include "records/status_record.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPace = 5ms;
constexpr auto kRoundLimit = 60s;
const std::string kMessageShown = "This message was sent by:";
const std::string kPrompt = "Press any key to continue...";
const std::string kMenu = "Abort and quit back to BBS";
const std::string kLockError = "Error  70";
const std::string kFirst = "You are the first to see this message!";

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double CpuSeconds(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// A Tacboard directory with a current message that stays current, and `users` users.
void WriteBoard(const std::string& dir, long users) {
  tac::bench::WriteBenchBoard(dir, 10);
  std::ifstream in(dir + "/gvtacbrd.cfg", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  tac::ConfigRecord config = tac::DecodeConfig(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  config.ShowLimit = 30000;
  config.LocalDisplay = 'N';
  tac::bench::WriteBenchFile(dir + "/gvtacbrd.cfg",
                             std::string(tac::RecordText(tac::EncodeConfig(config))));
  const tac::StatusRecord status = tac::bench::BenchMessageStatus();
  tac::bench::WriteBenchFile(dir + "/gvtacbrd.dat",
                             std::string(tac::RecordText(tac::EncodeStatus(status))));
  tac::bench::WriteBenchFile(dir + "/gvtacbrd.txt",
                             tac::JoinDosLines(tac::bench::BenchMessageLines()));
  // Written a piece at a time: a process forked from this one (gvhost) starts with this
  // one's peak memory as its own, which would hide the peak of the tree it starts.
  std::ofstream index(dir + "/GVUSERS.PTR", std::ios::binary);
  std::string piece;
  for (long i = 1; i <= users; ++i) {
    const std::string name = "User " + std::to_string(i);
    piece += static_cast<char>(name.size());
    piece += tac::FixedText(name, 30);
    if (piece.size() >= 64 * 1024 || i == users) {
      index << piece;
      piece.clear();
    }
  }
}

pid_t Spawn(const std::vector<std::string>& args, int out) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  posix_spawn_file_actions_adddup2(&actions, null, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(null);
  return pid;
}

// gvhost telnet on a port the kernel picks; returns the port, or 0.
int StartGvhost(const std::string& bin, const std::string& dir, int n, pid_t& pid) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return 0;
  const std::string room = std::to_string(n + 8);
  pid = Spawn(
      {bin + "/gvhost", "telnet", "--listen", "127.0.0.1:0", "--dir", dir, "--bin", bin, "--nodes",
       room, "--max-callers", room, "--max-per-address", room, "--name", "Bench Caller", "--cp437"},
      out[1]);
  close(out[1]);
  std::string said;
  char buffer[512];
  while (said.find(',') == std::string::npos) {
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    said.append(buffer, static_cast<size_t>(got));
  }
  close(out[0]);
  const size_t colon = said.find("127.0.0.1:");
  return colon == std::string::npos ? 0 : std::atoi(said.c_str() + colon + 10);
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// The largest peak resident memory (VmHWM) of the server's calls now running: gvhost's
// own processes, without the viewers and doors they start.
long CallsPeakKb(pid_t server) {
  long most = 0;
  std::ifstream children("/proc/" + std::to_string(server) + "/task/" + std::to_string(server) +
                         "/children");
  for (pid_t pid; children >> pid;) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmHWM:")) most = std::max(most, std::stol(line.substr(6)));
    }
  }
  return most;
}

struct Caller {
  int fd = -1;
  Clock::time_point connected;
  std::optional<Clock::time_point> firstByte, screen, menu;
  std::string seen;  // what came, telnet bytes and all
  bool prompted = false, done = false, lockError = false;
  std::optional<Clock::time_point> keyedAt;  // the last key sent
};

// The key the caller's screen asks for: any key at the viewer's prompt, Q at the main
// menu; sent once, and again a second later while nothing has come of it.
void TypeNext(Caller& c, Clock::time_point now) {
  if (!c.prompted) return;
  if (c.keyedAt && now - *c.keyedAt < 1s) return;
  const char* key = c.menu ? "Q" : "x";
  if (write(c.fd, key, 1) == 1) c.keyedAt = now;
}

struct RoundFigures {
  std::vector<double> firstByte, screen;
  int callers = 0, menus = 0, lockErrors = 0, quiet = 0, firsts = 0;
  long callPeakKb = 0;
};

// One round of `n` callers to `port`. With `screenBytes`, a caller's screen is complete
// once that many bytes came (the baseline); otherwise it is the viewer's message.
void RunRound(int port, int n, size_t screenBytes, RoundFigures& figures, pid_t server = 0) {
  int menusSeen = 0;
  const int poller = epoll_create1(EPOLL_CLOEXEC);
  std::vector<Caller> callers(static_cast<size_t>(n));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const Clock::time_point start = Clock::now();
  int started = 0;
  int open = 0;
  while ((started < n || open > 0) && Clock::now() - start < kRoundLimit) {
    const Clock::time_point now = Clock::now();
    if (started < n && now >= start + kPace * started) {
      Caller& c = callers[static_cast<size_t>(started)];
      c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      c.connected = Clock::now();
      connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      epoll_event event{};
      event.events = EPOLLIN | EPOLLRDHUP;
      event.data.u32 = static_cast<uint32_t>(started);
      epoll_ctl(poller, EPOLL_CTL_ADD, c.fd, &event);
      ++started;
      ++open;
      continue;
    }
    int wait = 100;
    if (started < n) {
      wait = static_cast<int>(std::max<long>(
          0, std::chrono::ceil<std::chrono::milliseconds>(start + kPace * started - now).count()));
    }
    epoll_event events[64];
    const int ready = epoll_wait(poller, events, 64, wait);
    for (int i = 0; i < ready; ++i) {
      Caller& c = callers[events[i].data.u32];
      if (c.done) continue;
      char buffer[8192];
      const ssize_t got = read(c.fd, buffer, sizeof buffer);
      const Clock::time_point at = Clock::now();
      if (got > 0) {
        if (!c.firstByte) c.firstByte = at;
        c.seen.append(buffer, static_cast<size_t>(got));
        if (!c.screen && (screenBytes > 0 ? c.seen.size() >= screenBytes
                                          : c.seen.find(tac::bench::BenchMessageLines().back()) !=
                                                std::string::npos)) {
          c.screen = at;
        }
        if (screenBytes == 0) {
          if (!c.prompted && c.seen.find(kPrompt) != std::string::npos) c.prompted = true;
          if (!c.menu && c.seen.find(kMenu) != std::string::npos) {
            c.menu = at;
            // Looked at now and then, while the calls are at their fullest.
            if (server > 0 && menusSeen++ % 50 == 0) {
              figures.callPeakKb = std::max(figures.callPeakKb, CallsPeakKb(server));
            }
          }
          TypeNext(c, at);
          if (c.seen.find(kLockError) != std::string::npos) c.lockError = true;
        }
        continue;
      }
      if (got < 0 && errno == EAGAIN) continue;
      c.done = true;
      --open;
      close(c.fd);
    }
    // A key typed while a screen was still being drawn may be taken for nothing: typed
    // again after a second without the next screen.
    if (screenBytes == 0) {
      const Clock::time_point at = Clock::now();
      for (Caller& c : callers) {
        if (c.fd >= 0 && !c.done) TypeNext(c, at);
      }
    }
  }
  for (Caller& c : callers) {
    if (!c.done && c.fd >= 0) close(c.fd);
    ++figures.callers;
    if (c.firstByte) figures.firstByte.push_back(Ms(*c.firstByte - c.connected));
    if (c.screen) figures.screen.push_back(Ms(*c.screen - c.connected));
    if (c.menu) ++figures.menus;
    if (c.lockError) ++figures.lockErrors;
    if (screenBytes == 0 && c.menu && c.seen.find(kMessageShown) == std::string::npos) {
      ++figures.quiet;
    }
    if (c.seen.find(kFirst) != std::string::npos) ++figures.firsts;
  }
  close(poller);
}

void Report(const char* what, int n, double cpuPerCall, const RoundFigures& f, bool full,
            long callKb, long treeKb) {
  std::printf("%-8s %5d  %9.1f ms  %10.1f ms  %10.1f ms", what, n, cpuPerCall, Median(f.firstByte),
              Median(f.screen));
  if (full) {
    std::printf("  %5d/%-5d  %6d  %6d  %6d  %7ld KB  %7ld KB", f.menus, f.callers, f.lockErrors,
                f.quiet, f.firsts, callKb, treeKb);
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: telnet_callers_bench BIN_DIR [ROUNDS] [N...]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  const std::string bin = std::filesystem::absolute(argv[1]).string();
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<int> counts;
  for (int i = 3; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1, 50, 200, 500};
  const long users = std::getenv("USERS") ? std::atol(std::getenv("USERS")) : 10;

  std::string pattern = "/tmp/telnet_callers_bench.XXXXXX";
  if (!mkdtemp(pattern.data())) return 2;
  const std::string root = pattern;
  std::printf("%d rounds, connects %lld ms apart, %ld users in the index\n", rounds,
              static_cast<long long>(kPace.count()), users);
  std::printf("%-8s %5s  %12s  %13s  %13s  %11s  %6s  %6s  %6s  %10s  %10s\n", "server", "N",
              "CPU/call", "first byte", "screen", "main menu", "err 70", "quiet", "first",
              "call peak", "tree peak");

  size_t screenBytes = 0;
  std::string screen;
  for (const int n : counts) {
    const std::string dir = root + "/board-" + std::to_string(n);
    WriteBoard(dir, users);
    pid_t gvhost = -1;
    const int port = StartGvhost(bin, dir, n, gvhost);
    if (port == 0) {
      std::fprintf(stderr, "gvhost telnet did not start\n");
      return 1;
    }
    RoundFigures figures;
    for (int round = 0; round < rounds; ++round) RunRound(port, n, 0, figures, gvhost);
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    kill(gvhost, SIGTERM);
    waitpid(gvhost, nullptr, 0);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const double cpu = (CpuSeconds(after) - CpuSeconds(before)) * 1000 / figures.callers;
    // The largest peak of gvhost's calls, and of any process of the tree (a door, say).
    Report("gvhost", n, cpu, figures, true, figures.callPeakKb, after.ru_maxrss);
    if (screen.empty()) {
      // The baseline sends what a caller got up to the viewer's message.
      pid_t again = -1;
      const int port1 = StartGvhost(bin, dir, 1, again);
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port1));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      const Clock::time_point end = Clock::now() + 20s;
      char buffer[4096];
      while (Clock::now() < end &&
             screen.find(tac::bench::BenchMessageLines().back()) == std::string::npos) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        screen.append(buffer, static_cast<size_t>(got));
      }
      close(fd);
      kill(again, SIGTERM);
      waitpid(again, nullptr, 0);
      screenBytes = screen.size();
      tac::bench::WriteBenchFile(root + "/screen.bin", screen);
    }
  }

  std::printf("baseline: socat forking a cat of the same %zu screen bytes for each caller\n",
              screenBytes);
  for (const int n : counts) {
    const int port = FreePort();
    const pid_t socat =
        Spawn({"/usr/bin/socat",
               "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork,backlog=4096",
               "SYSTEM:cat " + root + "/screen.bin; sleep 1"},
              -1);
    for (int tries = 0; tries < 100; ++tries) {
      const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const bool up = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(probe);
      if (up) break;
      usleep(20000);
    }
    RoundFigures figures;
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    for (int round = 0; round < rounds; ++round) RunRound(port, n, screenBytes, figures);
    usleep(1200000);  // the last callers' sleeps end
    kill(socat, SIGTERM);
    waitpid(socat, nullptr, 0);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const double cpu = (CpuSeconds(after) - CpuSeconds(before)) * 1000 / figures.callers;
    Report("socat", n, cpu, figures, false, 0, 0);
  }
  std::filesystem::remove_all(root);
  return 0;
}
