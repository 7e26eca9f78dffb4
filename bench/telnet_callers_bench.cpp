// N callers at once through `gvhost telnet` on loopback, beside a forking socat server
// that sends each caller the same screen bytes with no shell between (`EXEC:cat FILE -`:
// the screen, then cat waits on the connection), its callers holding their connections
// as long as gvhost's callers of the same round and place held theirs. For each N,
// connects paced 5 ms apart in rounds, a gvhost round and a socat round in turn; each
// gvhost caller waits for the logon viewer's message, presses a key at its prompt, waits
// for the door's main menu and quits. Reported per N, each figure beside socat's and the
// ratio: the CPU time of the whole server tree per call (the server, its calls, the
// viewers and doors; socat, its forks and their cats), the time from connect to the
// first byte and to the screen (the viewer's message), median and 99th percentile, the
// medians of each tenth of a round's callers in the order they connected (the later
// tenths meet more calls running), the callers that reached the main menu, and those
// shown "Error  70" or no message (a viewer that ended quietly).
//   telnet_callers_bench BIN_DIR [ROUNDS] [N...]   (default 5 rounds of 1 50 200 500)
//   With USERS=<count> in the environment the user index holds that many users. The
//   servers run on the CPUs of SERVER_CPUS (default 1-4), the callers on CLIENT_CPUS
//   (default 0), each a list such as "0" or "1-4,6". With CALLERS_CSV=<file> each caller's
//   figures go there too: server, N, round, place in the round, connect (ms after the round's
//   start), first byte, screen and time on the line (ms after its connect; -1: none).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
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
constexpr int kTenths = 10;
const std::string kMessageShown = "This message was sent by:";
const std::string kPrompt = "Press any key to continue...";
const std::string kMenu = "Abort and quit back to BBS";
const std::string kLockError = "Error  70";
const std::string kFirst = "You are the first to see this message!";

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The value below which `share` of `values` lie (0.5: the median).
double Quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at =
      std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
  return values[at];
}

double CpuSeconds(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

std::string LoadAverages() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// "1-4,6" as a CPU set; the CPUs this machine lacks are left out.
cpu_set_t ParseCpus(const std::string& list) {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::stringstream in(list);
  for (std::string part; std::getline(in, part, ',');) {
    const size_t dash = part.find('-');
    const int first = std::atoi(part.c_str());
    const int last = dash == std::string::npos ? first : std::atoi(part.c_str() + dash + 1);
    for (int cpu = first; cpu <= last && cpu < CPU_SETSIZE; ++cpu) {
      if (cpu >= 0 && cpu < sysconf(_SC_NPROCESSORS_ONLN)) CPU_SET(cpu, &set);
    }
  }
  return set;
}

std::string CpusFrom(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : otherwise;
}

// Pins `pid` (0: this process) to `cpus`; says so when it cannot.
void Pin(pid_t pid, const std::string& cpus) {
  const cpu_set_t set = ParseCpus(cpus);
  if (CPU_COUNT(&set) == 0 || sched_setaffinity(pid, sizeof set, &set) != 0) {
    std::fprintf(stderr, "telnet_callers_bench: cannot pin to CPUs %s\n", cpus.c_str());
  }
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

pid_t Spawn(const std::vector<std::string>& args, int out, const std::string& cpus) {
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
  // Before its first caller: every process it starts inherits the CPUs.
  if (pid > 0) Pin(pid, cpus);
  return pid;
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// gvhost telnet on a port the kernel picks; returns the port, or 0.
int StartGvhost(const std::string& bin, const std::string& dir, int n, const std::string& cpus,
                pid_t& pid) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return 0;
  const std::string room = std::to_string(n + 8);
  pid = Spawn(
      {bin + "/gvhost", "telnet", "--listen", "127.0.0.1:0", "--dir", dir, "--bin", bin, "--nodes",
       room, "--max-callers", room, "--max-per-address", room, "--name", "Bench Caller", "--cp437"},
      out[1], cpus);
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
  sockaddr_in address = Loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// socat forking one `cat FILE -` per caller: the screen, then whatever the caller types
// until it hangs up. Returns the port once it answers, or 0.
int StartSocat(const std::string& screenFile, const std::string& cpus, pid_t& pid) {
  const int port = FreePort();
  pid = Spawn({"/usr/bin/socat",
               "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork,backlog=4096",
               "EXEC:cat " + screenFile + " -"},
              -1, cpus);
  for (int tries = 0; tries < 100; ++tries) {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool up =
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    if (up) return port;
    usleep(20000);
  }
  return 0;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (pid_t child; in >> child;) children.push_back(child);
  return children;
}

// Ends a server once the processes it started for its callers have ended (so that their
// CPU time is counted), and gives the CPU seconds of its whole tree.
double StopServer(pid_t server) {
  const Clock::time_point end = Clock::now() + 10s;
  while (!ChildrenOf(server).empty() && Clock::now() < end) usleep(10000);
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  rusage after{};
  getrusage(RUSAGE_CHILDREN, &after);
  return CpuSeconds(after) - CpuSeconds(before);
}

// The largest peak resident memory (VmHWM) of the server's calls now running: gvhost's
// own processes, without the viewers and doors they start. Up to `most` calls are
// looked at: their peaks are alike, and reading /proc for every call would take the
// CPU the callers' figures are measured on.
long CallsPeakKb(pid_t server, size_t most) {
  long peak = 0;
  std::vector<pid_t> calls = ChildrenOf(server);
  if (calls.size() > most) calls.resize(most);
  for (const pid_t pid : calls) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmHWM:")) peak = std::max(peak, std::stol(line.substr(6)));
    }
  }
  return peak;
}

// Looks at the calls' peak twice a second, beside the callers' loop, until destroyed.
class PeakWatch {
 public:
  explicit PeakWatch(pid_t server) {
    if (server <= 0) return;
    thread_ = std::thread([this, server] {
      std::unique_lock<std::mutex> hold(mutex_);
      while (!stop_) {
        hold.unlock();
        const long kb = CallsPeakKb(server, 50);
        hold.lock();
        peakKb_ = std::max(peakKb_, kb);
        ended_.wait_for(hold, 500ms, [this] { return stop_; });
      }
    });
  }
  ~PeakWatch() { Stop(); }
  PeakWatch(const PeakWatch&) = delete;
  PeakWatch& operator=(const PeakWatch&) = delete;
  long Stop() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stop_ = true;
    }
    ended_.notify_all();
    if (thread_.joinable()) thread_.join();
    return peakKb_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool stop_ = false;
  long peakKb_ = 0;
  std::thread thread_;
};

struct Caller {
  int fd = -1;
  Clock::time_point connected;
  std::optional<Clock::time_point> firstByte, screen, menu, ended;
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

// What one server's callers saw, over all rounds of one N.
struct Figures {
  std::vector<double> firstByte, screen, held;
  std::vector<std::vector<double>> firstByteTenths = std::vector<std::vector<double>>(kTenths);
  std::vector<std::vector<double>> screenTenths = std::vector<std::vector<double>>(kTenths);
  int callers = 0, menus = 0, lockErrors = 0, quiet = 0, firsts = 0;
  long callPeakKb = 0;
  double cpuSeconds = 0;
  double CpuPerCallMs() const { return callers > 0 ? cpuSeconds * 1000 / callers : 0; }
};

// How one round is played: gvhost's callers go through the logon and quit at the main
// menu; the baseline's are done once `screenBytes` came, and hang up after `holds`
// (a gvhost caller's time on the line, by place in the round).
struct RoundPlay {
  size_t screenBytes = 0;
  const std::vector<double>* holds = nullptr;
  pid_t server = 0;          // gvhost, whose calls' memory is looked at
  std::FILE* csv = nullptr;  // where each caller's figures go, when asked for
  int round = 0;
};

// One round of `n` callers to `port`; gives each caller's time on the line, by place.
std::vector<double> RunRound(int port, int n, const RoundPlay& play, Figures& figures) {
  const bool baseline = play.screenBytes > 0;
  PeakWatch peak(play.server);
  const int poller = epoll_create1(EPOLL_CLOEXEC);
  std::vector<Caller> callers(static_cast<size_t>(n));
  const sockaddr_in address = Loopback(port);
  const Clock::time_point start = Clock::now();
  int started = 0;
  int open = 0;
  auto hangUp = [&](Caller& c, Clock::time_point at) {
    c.done = true;
    c.ended = at;
    --open;
    close(c.fd);
  };
  auto holdEnd = [&](size_t i) {
    return callers[i].connected + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double, std::milli>((*play.holds)[i]));
  };
  while ((started < n || open > 0) && Clock::now() - start < kRoundLimit) {
    const Clock::time_point now = Clock::now();
    if (started < n && now >= start + kPace * started) {
      Caller& c = callers[static_cast<size_t>(started)];
      c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      c.connected = Clock::now();
      connect(c.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      epoll_event event{};
      event.events = EPOLLIN | EPOLLRDHUP;
      event.data.u32 = static_cast<uint32_t>(started);
      epoll_ctl(poller, EPOLL_CTL_ADD, c.fd, &event);
      ++started;
      ++open;
      continue;
    }
    std::optional<Clock::time_point> next;
    if (started < n) next = start + kPace * started;
    if (baseline) {
      for (size_t i = 0; i < static_cast<size_t>(started); ++i) {
        if (callers[i].done) continue;
        if (holdEnd(i) <= now) {
          hangUp(callers[i], now);
        } else if (!next || holdEnd(i) < *next) {
          next = holdEnd(i);
        }
      }
    }
    const int wait =
        next ? static_cast<int>(std::max<long>(
                   0, std::chrono::ceil<std::chrono::milliseconds>(*next - now).count()))
             : 100;
    epoll_event events[64];
    const int ready = epoll_wait(poller, events, 64, std::min(wait, 100));
    for (int i = 0; i < ready; ++i) {
      Caller& c = callers[events[i].data.u32];
      if (c.done) continue;
      char buffer[8192];
      const ssize_t got = read(c.fd, buffer, sizeof buffer);
      const Clock::time_point at = Clock::now();
      if (got > 0) {
        if (!c.firstByte) c.firstByte = at;
        c.seen.append(buffer, static_cast<size_t>(got));
        if (!c.screen &&
            (baseline ? c.seen.size() >= play.screenBytes
                      : c.seen.find(tac::bench::BenchMessageLines().back()) != std::string::npos)) {
          c.screen = at;
        }
        if (!baseline) {
          if (!c.prompted && c.seen.find(kPrompt) != std::string::npos) c.prompted = true;
          if (!c.menu && c.seen.find(kMenu) != std::string::npos) c.menu = at;
          TypeNext(c, at);
          if (c.seen.find(kLockError) != std::string::npos) c.lockError = true;
        }
        continue;
      }
      if (got < 0 && errno == EAGAIN) continue;
      hangUp(c, at);
    }
    // A key typed while a screen was still being drawn may be taken for nothing: typed
    // again after a second without the next screen.
    if (!baseline) {
      const Clock::time_point at = Clock::now();
      for (Caller& c : callers) {
        if (c.fd >= 0 && !c.done) TypeNext(c, at);
      }
    }
  }
  figures.callPeakKb = std::max(figures.callPeakKb, peak.Stop());
  std::vector<double> held;
  const Clock::time_point end = Clock::now();
  for (size_t i = 0; i < callers.size(); ++i) {
    Caller& c = callers[i];
    if (!c.done && c.fd >= 0) hangUp(c, end);
    const size_t tenth = i * kTenths / callers.size();
    ++figures.callers;
    held.push_back(c.ended ? Ms(*c.ended - c.connected) : 0);
    figures.held.push_back(held.back());
    if (c.firstByte) {
      figures.firstByte.push_back(Ms(*c.firstByte - c.connected));
      figures.firstByteTenths[tenth].push_back(figures.firstByte.back());
    }
    if (c.screen) {
      figures.screen.push_back(Ms(*c.screen - c.connected));
      figures.screenTenths[tenth].push_back(figures.screen.back());
    }
    if (play.csv != nullptr) {
      std::fprintf(play.csv, "%s,%d,%d,%zu,%.3f,%.3f,%.3f,%.3f\n", baseline ? "socat" : "gvhost", n,
                   play.round, i, Ms(c.connected - start),
                   c.firstByte ? Ms(*c.firstByte - c.connected) : -1.0,
                   c.screen ? Ms(*c.screen - c.connected) : -1.0, held.back());
    }
    if (c.menu) ++figures.menus;
    if (c.lockError) ++figures.lockErrors;
    if (!baseline && c.menu && c.seen.find(kMessageShown) == std::string::npos) ++figures.quiet;
    if (c.seen.find(kFirst) != std::string::npos) ++figures.firsts;
  }
  close(poller);
  return held;
}

// What a caller gets up to the viewer's message, telnet bytes and all.
std::string ScreenBytes(const std::string& bin, const std::string& dir, const std::string& cpus) {
  pid_t server = -1;
  const int port = StartGvhost(bin, dir, 1, cpus, server);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  std::string screen;
  const Clock::time_point end = Clock::now() + 20s;
  char buffer[4096];
  while (Clock::now() < end &&
         screen.find(tac::bench::BenchMessageLines().back()) == std::string::npos) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    screen.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  StopServer(server);
  return screen;
}

void Line(const char* what, double ours, double theirs, const char* unit = "ms") {
  std::printf("  %-28s %9.2f %-2s %9.2f %-2s %7.2fx\n", what, ours, unit, theirs, unit,
              theirs > 0 ? ours / theirs : 0);
}

void Tenths(const char* what, const std::vector<std::vector<double>>& tenths) {
  std::printf("  %-14s", what);
  for (const std::vector<double>& tenth : tenths) {
    if (tenth.empty()) {
      std::printf(" %6s", "-");
    } else {
      std::printf(" %6.2f", Quantile(tenth, 0.5));
    }
  }
  if (tenths.back().empty() || tenths.front().empty()) {
    std::printf("\n");  // fewer callers than tenths
    return;
  }
  std::printf("   last/first %.2fx\n",
              Quantile(tenths.back(), 0.5) / std::max(Quantile(tenths.front(), 0.5), 1e-9));
}

void Report(int n, int rounds, const Figures& ours, const Figures& socat, long treeKb,
            const std::string& loadBefore) {
  std::printf("N=%d, %d rounds; load averages %s before, %s after\n", n, rounds, loadBefore.c_str(),
              LoadAverages().c_str());
  std::printf("  %-28s %12s %12s %8s\n", "", "gvhost", "socat EXEC", "ratio");
  Line("CPU per call", ours.CpuPerCallMs(), socat.CpuPerCallMs());
  Line("connect to first byte, median", Quantile(ours.firstByte, 0.5),
       Quantile(socat.firstByte, 0.5));
  Line("connect to first byte, p99", Quantile(ours.firstByte, 0.99),
       Quantile(socat.firstByte, 0.99));
  Line("connect to screen, median", Quantile(ours.screen, 0.5), Quantile(socat.screen, 0.5));
  Line("connect to screen, p99", Quantile(ours.screen, 0.99), Quantile(socat.screen, 0.99));
  Line("time on the line, median", Quantile(ours.held, 0.5), Quantile(socat.held, 0.5));
  std::printf("  medians by tenth of the round, in ms:\n");
  Tenths("gvhost first", ours.firstByteTenths);
  Tenths("socat first", socat.firstByteTenths);
  Tenths("gvhost screen", ours.screenTenths);
  Tenths("socat screen", socat.screenTenths);
  std::printf(
      "  main menu %d/%d, Error 70 %d, quiet %d, first to see %d; call peak %ld KB, tree peak "
      "%ld KB; socat screens %zu/%d\n",
      ours.menus, ours.callers, ours.lockErrors, ours.quiet, ours.firsts, ours.callPeakKb, treeKb,
      socat.screen.size(), socat.callers);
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
  const std::string serverCpus = CpusFrom("SERVER_CPUS", "1-4");
  const std::string clientCpus = CpusFrom("CLIENT_CPUS", "0");
  Pin(0, clientCpus);

  std::string pattern = "/tmp/telnet_callers_bench.XXXXXX";
  if (!mkdtemp(pattern.data())) return 2;
  const std::string root = pattern;
  const std::string screenFile = root + "/screen.bin";
  std::FILE* csv =
      std::getenv("CALLERS_CSV") ? std::fopen(std::getenv("CALLERS_CSV"), "w") : nullptr;
  std::printf(
      "%d rounds, connects %lld ms apart, %ld users in the index; servers on CPUs %s, callers "
      "on %s\n",
      rounds, static_cast<long long>(kPace.count()), users, serverCpus.c_str(), clientCpus.c_str());

  for (const int n : counts) {
    const std::string dir = root + "/board-" + std::to_string(n);
    WriteBoard(dir, users);
    if (!std::filesystem::exists(screenFile)) {
      tac::bench::WriteBenchFile(screenFile, ScreenBytes(bin, dir, serverCpus));
      // The screen's caller saw the message first; the rounds start from a fresh board.
      WriteBoard(dir, users);
      std::printf("baseline: socat forking EXEC:cat of the same %ju screen bytes per caller\n",
                  static_cast<uintmax_t>(std::filesystem::file_size(screenFile)));
    }
    const std::string loadBefore = LoadAverages();
    pid_t gvhost = -1;
    const int port = StartGvhost(bin, dir, n, serverCpus, gvhost);
    pid_t socat = -1;
    const int socatPort = StartSocat(screenFile, serverCpus, socat);
    if (port == 0 || socatPort == 0) {
      std::fprintf(stderr, "gvhost telnet or socat did not start\n");
      return 1;
    }
    Figures ours, theirs;
    const size_t screenBytes = std::filesystem::file_size(screenFile);
    for (int round = 0; round < rounds; ++round) {
      const std::vector<double> holds =
          RunRound(port, n, {.server = gvhost, .csv = csv, .round = round}, ours);
      RunRound(socatPort, n,
               {.screenBytes = screenBytes, .holds = &holds, .csv = csv, .round = round}, theirs);
    }
    // The largest peak of gvhost's calls, and of any process of the tree (a door, say):
    // the socat tree's own peak is below it.
    ours.cpuSeconds = StopServer(gvhost);
    rusage tree{};
    getrusage(RUSAGE_CHILDREN, &tree);
    theirs.cpuSeconds = StopServer(socat);
    Report(n, rounds, ours, theirs, tree.ru_maxrss, loadBefore);
  }
  if (csv != nullptr) std::fclose(csv);
  std::filesystem::remove_all(root);
  return 0;
}
