// Measures what a program costs while it waits for a key on the real devices, and how
// fast it echoes: it starts key_wait_driver with its COM1 on one pty and its console on
// another, leaves it idle, then types on the caller's side and times each echo.
//   wait_bench DRIVER [getkey|inputline] [idle seconds = 30] [samples = 1000]
// Prints the figures; exits 1 when one is beyond its bound (idle CPU 0.05 s, 20 wakes a
// second, echo median 1 ms, 99th percentile 5 ms).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Pty {
  int master = -1;
  std::string slave;
};

Pty OpenPty() {
  Pty pty;
  pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) {
    std::perror("posix_openpt");
    std::exit(2);
  }
  pty.slave = ptsname(pty.master);
  winsize size{25, 80, 0, 0};
  ioctl(pty.master, TIOCSWINSZ, &size);
  return pty;
}

// Time on the processor in seconds: schedstat's nanoseconds where the kernel has them,
// else user + system clock ticks.
double CpuSeconds(pid_t pid) {
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  if (sched >> ns) return ns / 1e9;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// How often the process has given up the processor of its own accord: every sleep in
// poll() that ends in a wake-up counts once.
long Wakes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
  }
  return -1;
}

// Reads and drops whatever the masters have, for up to `ms` milliseconds; returns what
// came from `keep` (or -1 for none).
std::string Pump(const std::vector<int>& fds, int keep, int ms) {
  std::string kept;
  std::vector<pollfd> set;
  for (int fd : fds) set.push_back(pollfd{fd, POLLIN, 0});
  if (poll(set.data(), set.size(), ms) <= 0) return kept;
  for (const pollfd& p : set) {
    if (!(p.revents & POLLIN)) continue;
    char chunk[4096];
    ssize_t n = read(p.fd, chunk, sizeof chunk);
    if (n > 0 && p.fd == keep) kept.append(chunk, static_cast<size_t>(n));
  }
  return kept;
}

double Percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  size_t index = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wait_bench DRIVER [getkey|inputline] [idle seconds] [samples]\n");
    return 2;
  }
  const std::string driver = std::filesystem::absolute(argv[1]).string();
  const std::string mode = argc > 2 ? argv[2] : "getkey";
  const double idleSeconds = argc > 3 ? std::stod(argv[3]) : 30.0;
  const int samples = argc > 4 ? std::stoi(argv[4]) : 1000;
  signal(SIGPIPE, SIG_IGN);

  std::string dir = (std::filesystem::temp_directory_path() / "tacboard-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 2;
  Pty caller = OpenPty();
  Pty local = OpenPty();
  std::filesystem::create_symlink(caller.slave, dir + "/COM1");

  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int console = open(local.slave.c_str(), O_RDWR);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(console, 0);
    dup2(console, 1);
    dup2(quiet, 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl(driver.c_str(), driver.c_str(), mode.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::vector<int> masters = {caller.master, local.master};

  std::string greeting;
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (greeting.find("READY\r\n") == std::string::npos && Clock::now() < deadline) {
    greeting += Pump(masters, caller.master, 50);
  }
  if (greeting.find("READY\r\n") == std::string::npos) {
    std::fprintf(stderr, "the driver did not start\n");
    kill(pid, SIGKILL);
    return 2;
  }

  // (a) Idle in the key wait.
  Pump(masters, -1, 200);  // let start-up settle
  const double cpuBefore = CpuSeconds(pid);
  const long wakesBefore = Wakes(pid);
  const auto idleStart = Clock::now();
  while (Clock::now() - idleStart < std::chrono::duration<double>(idleSeconds)) {
    Pump(masters, -1, 500);
  }
  const double idleTaken = std::chrono::duration<double>(Clock::now() - idleStart).count();
  const double idleCpu = CpuSeconds(pid) - cpuBefore;
  const double wakesPerSecond = static_cast<double>(Wakes(pid) - wakesBefore) / idleTaken;

  // (b) Echo of keys typed by the caller.
  std::vector<double> echoMs;
  int lost = 0;
  for (int i = 0; i < samples; ++i) {
    if (mode == "inputline" && i % 50 == 49) {
      const char enter = '\r';  // ends the line (no echo), so the next one has room
      if (write(caller.master, &enter, 1) != 1) break;
    }
    const char key = static_cast<char>('a' + i % 26);
    const auto typed = Clock::now();
    if (write(caller.master, &key, 1) != 1) break;
    std::string echo;
    while (echo.find(key) == std::string::npos && Clock::now() - typed < std::chrono::seconds(1)) {
      echo += Pump({caller.master}, caller.master, 100);
    }
    if (echo.find(key) == std::string::npos) {
      ++lost;
      continue;
    }
    echoMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - typed).count());
    Pump({local.master}, -1, 0);
  }

  // The caller hangs up: the driver ends by itself.
  const auto hangUp = Clock::now();
  close(caller.master);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    Pump({local.master}, -1, 10);
    if (Clock::now() - hangUp > std::chrono::seconds(5)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
  }
  const double endMs = std::chrono::duration<double, std::milli>(Clock::now() - hangUp).count();
  std::filesystem::remove_all(dir);

  const double median = echoMs.empty() ? 1e9 : Percentile(echoMs, 0.5);
  const double p99 = echoMs.empty() ? 1e9 : Percentile(echoMs, 0.99);
  std::printf("mode                %s\n", mode.c_str());
  std::printf("idle                %.1f s\n", idleTaken);
  std::printf("idle CPU            %.4f s   (bound 0.05 s)\n", idleCpu);
  std::printf("wakes               %.1f per second   (bound 20)\n", wakesPerSecond);
  std::printf("echo samples        %zu (%d lost)\n", echoMs.size(), lost);
  std::printf("echo median         %.3f ms   (bound 1 ms)\n", median);
  std::printf("echo 99th pct       %.3f ms   (bound 5 ms)\n", p99);
  std::printf("end after hang-up   %.1f ms, exit status %d\n", endMs,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  const bool ok = idleCpu <= 0.05 && wakesPerSecond <= 20 && lost == 0 && median < 1.0 &&
                  p99 < 5.0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
