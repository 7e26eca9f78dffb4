// What the programs cost while nobody types: every wait of the door, the viewer, gvtacset
// and gvhost's bridge, left idle together for one window, beside a program blocked in
// poll() with no timeout (the floor) and one that wakes every 100 ms (the anchor: a wait
// capped at a tenth of a second). Then a scale run: N callers idle at the door's main
// menu at once, each a gvhost door with its own Tacboard directory.
//   idle_bench BIN_DIR [SECONDS = 30] [N ...]   (N defaults to 1 50 200)
// Prints, per process, the CPU time over the window (scaled to 30 s) and the wake-ups a
// second; for each N the doors' and the bridges' totals. Exits 1 when a figure is beyond
// its bound: 0.002 s of CPU per 30 s and two wake-ups a minute per wait, 10 wake-ups a
// second for 200 doors together.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_board.h"
#include "host/call/child_process.h"
#include "host/call/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;
using tac::host::ChildProcess;
using tac::host::ChildSpec;
using tac::host::PtyPair;

constexpr double kCpuBound = 0.002;         // seconds of CPU per 30 s, per waiting process
constexpr double kWakesPerMinuteBound = 2;  // a minute's display, and the window's edges
constexpr double kScaleWakesBound = 10;     // per second, for 200 doors together
constexpr double kSecondsPerWindow = 30;

// CPU seconds from schedstat, and voluntary context switches: each sleep that ends in a
// wake-up counts once.
struct Usage {
  double cpu = 0;
  long wakes = 0;
};

Usage ReadUsage(pid_t pid) {
  Usage usage;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream sched(proc + "/schedstat");
  double ns = 0;
  if (sched >> ns) usage.cpu = ns / 1e9;
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:")) usage.wakes = std::stol(line.substr(24));
  }
  return usage;
}

// The first child of a process (the program gvhost runs), or -1.
pid_t FirstChild(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = -1;
  if (children >> child) return child;
  return -1;
}

// One process measured over the window.
struct Measured {
  std::string name;
  pid_t pid;
  Usage before;
  Usage after;
};

// A program on a terminal (a pty) whose output is collected and whose keys are typed.
class Session {
 public:
  Session(ChildSpec spec, int input) : input_(input) {
    spec.terminal = screen_.slave_path();
    child_ = std::make_unique<ChildProcess>(spec);
  }
  // End of input hangs the call up; the program gets a moment to end by itself.
  ~Session() {
    if (input_ >= 0) close(input_);
    child_->WaitExit(std::chrono::seconds(5));
  }

  pid_t pid() const { return child_->pid(); }
  int master() const { return screen_.master(); }

  // Reads whatever the program has written; keeps it when asked.
  void Drain(bool keep) {
    char buffer[4096];
    for (ssize_t n; (n = read(screen_.master(), buffer, sizeof buffer)) > 0;) {
      if (keep) seen_.append(buffer, static_cast<size_t>(n));
    }
  }
  bool WaitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20),
               bool complain = true) {
    const auto end = Clock::now() + limit;
    while (seen_.find(text) == std::string::npos) {
      if (Clock::now() > end) {
        if (!complain) return false;
        std::fprintf(stderr, "no \"%s\" came; the last screen bytes:\n%s\n", text.c_str(),
                     seen_.substr(seen_.size() > 400 ? seen_.size() - 400 : 0).c_str());
        return false;
      }
      pollfd p{screen_.master(), POLLIN, 0};
      poll(&p, 1, 100);
      Drain(true);
    }
    seen_.clear();
    return true;
  }
  // A menu key: the door drops keys typed while it draws its menu, so the key is typed
  // again until its screen comes.
  bool Press(const std::string& key, const std::string& text) {
    for (int i = 0; i < 10; ++i) {
      Type(key);
      if (WaitFor(text, std::chrono::seconds(1), false)) return true;
    }
    return WaitFor(text);
  }
  void Type(const std::string& keys) {
    const int fd = input_ >= 0 ? input_ : screen_.master();
    if (write(fd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      std::fprintf(stderr, "typing failed\n");
    }
  }

 private:
  PtyPair screen_{tac::host::WindowSize{25, 80}};
  int input_;
  std::unique_ptr<ChildProcess> child_;
  std::string seen_;
};

struct Bench {
  std::string bin;
  std::string root;
  int doors = 0;

  // A caller through gvhost door, with its own Tacboard directory and drop file.
  std::unique_ptr<Session> Caller() {
    const std::string dir = root + "/call" + std::to_string(++doors);
    tac::bench::WriteBenchBoard(dir + "/tacboard", 30);  // no idle warning within the window
    std::filesystem::create_directories(dir + "/node");
    tac::bench::WriteBenchFile(
        dir + "/node/DOOR32.SYS",
        "2\r\n-1\r\n38400\r\nBBS\r\n7\r\nAnn Lee\r\nannie\r\n20\r\n60\r\n1\r\n1\r\n");
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) return nullptr;
    ChildSpec spec;
    spec.argv = {bin + "/gvhost",   "door",  "--dropfile", dir + "/node/DOOR32.SYS", "--dir",
                 dir + "/tacboard", "--bin", bin};
    spec.stdin_fd = input[0];
    auto session = std::make_unique<Session>(spec, input[1]);
    close(input[0]);
    return session;
  }
};

// A child that waits on a pipe nobody writes: for ever, or in rounds of `roundMs`.
pid_t Sleeper(int roundMs) {
  int never[2];
  if (pipe(never) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    pollfd p{never[0], POLLIN, 0};
    for (;;) poll(&p, 1, roundMs);
  }
  return pid;
}

// Sleeps for the window while the sessions' output is read (and dropped).
void Idle(std::vector<std::unique_ptr<Session>>& sessions, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  std::vector<pollfd> fds;
  for (auto& s : sessions) fds.push_back({s->master(), POLLIN, 0});
  while (Clock::now() < end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (poll(fds.data(), fds.size(), static_cast<int>(left.count()) + 1) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents & POLLIN) sessions[i]->Drain(false);
    }
  }
}

bool Report(const std::vector<Measured>& all, double window) {
  bool ok = true;
  std::printf("%-34s %12s %14s\n", "waiting process", "CPU per 30 s", "wakes a second");
  for (const Measured& m : all) {
    const double cpu = (m.after.cpu - m.before.cpu) * kSecondsPerWindow / window;
    const double wakes = static_cast<double>(m.after.wakes - m.before.wakes) / window;
    const bool bounded =
        m.name.starts_with("anchor") || (cpu <= kCpuBound && wakes * 60 <= kWakesPerMinuteBound);
    std::printf("%-34s %10.5f s %14.3f%s\n", m.name.c_str(), cpu, wakes, bounded ? "" : "  FAIL");
    ok = ok && bounded;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: idle_bench BIN_DIR [SECONDS] [N ...]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  Bench bench;
  bench.bin = std::filesystem::absolute(argv[1]).string();
  const double window = argc > 2 ? std::stod(argv[2]) : kSecondsPerWindow;
  std::vector<int> scale;
  for (int i = 3; i < argc; ++i) scale.push_back(std::stoi(argv[i]));
  if (scale.empty()) scale = {1, 50, 200};
  bench.root =
      (std::filesystem::temp_directory_path() / ("tacboard-idle-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(bench.root);
  bool ok = true;

  // Every wait at once, in one window.
  {
    std::vector<std::unique_ptr<Session>> sessions;
    std::vector<std::pair<std::string, int>> programs;  // name, index of its session
    auto viewer = bench.Caller();
    ok = viewer->WaitFor("Press any key to continue...") && ok;
    auto menu = bench.Caller();
    ok = menu->WaitFor("Press any key to continue...") && ok;
    ok = menu->Press("x", "E]  Enter a message") && ok;
    auto editor = bench.Caller();
    ok = editor->WaitFor("Press any key to continue...") && ok;
    ok = editor->Press("x", "E]  Enter a message") && ok;
    ok = editor->Press("E", "Line 1:") && ok;
    auto confirm = bench.Caller();
    ok = confirm->WaitFor("Press any key to continue...") && ok;
    ok = confirm->Press("x", "E]  Enter a message") && ok;
    ok = confirm->Press("E", "Line 1:") && ok;
    confirm->Type("Hello\r");
    ok = confirm->WaitFor("Line 2:") && ok;
    confirm->Type("/M\r");
    ok = confirm->WaitFor("S]  Save message") && ok;
    ok = confirm->Press("S", "Do you want to save this message? (Y/N)") && ok;

    const std::string setupDir = bench.root + "/setup";
    std::filesystem::create_directories(setupDir);
    ChildSpec setupSpec;
    setupSpec.argv = {bench.bin + "/gvtacset"};
    setupSpec.cwd = setupDir;
    auto setup = std::make_unique<Session>(setupSpec, -1);
    ok = setup->WaitFor("Sysops name") && ok;
    if (!ok) std::fprintf(stderr, "a program did not reach its wait\n");

    std::vector<Measured> all;
    auto add = [&](const std::string& name, pid_t pid) {
      if (pid > 0) all.push_back({name, pid, {}, {}});
    };
    add("floor: poll() with no timeout", Sleeper(-1));
    add("anchor: poll() every 100 ms", Sleeper(100));
    add("tacshowr at its key wait", FirstChild(viewer->pid()));
    add("gvtacbrd at the main menu", FirstChild(menu->pid()));
    add("gvtacbrd in the editor", FirstChild(editor->pid()));
    add("gvtacbrd at a confirmation", FirstChild(confirm->pid()));
    add("gvtacset at a question", setup->pid());
    add("gvhost bridging an idle call", menu->pid());
    sessions.push_back(std::move(viewer));
    sessions.push_back(std::move(menu));
    sessions.push_back(std::move(editor));
    sessions.push_back(std::move(confirm));
    sessions.push_back(std::move(setup));

    Idle(sessions, 0.5);  // let the last screens settle
    for (Measured& m : all) m.before = ReadUsage(m.pid);
    Idle(sessions, window);
    for (Measured& m : all) m.after = ReadUsage(m.pid);
    ok = Report(all, window) && ok;
    for (const Measured& m : all) {
      if (m.name.starts_with("floor") || m.name.starts_with("anchor")) {
        kill(m.pid, SIGKILL);
        waitpid(m.pid, nullptr, 0);
      }
    }
  }

  // N callers idle at the main menu together.
  std::printf("\n%-8s %22s %22s %20s\n", "doors", "doors' wakes a second",
              "bridges' wakes a second", "doors' CPU per 30 s");
  for (int n : scale) {
    std::vector<std::unique_ptr<Session>> sessions;
    for (int i = 0; i < n; ++i) sessions.push_back(bench.Caller());
    bool reached = true;
    for (auto& s : sessions) reached = s->WaitFor("Press any key to continue...") && reached;
    for (auto& s : sessions) reached = s->Press("x", "E]  Enter a message") && reached;
    if (!reached) std::fprintf(stderr, "not every door reached its menu\n");
    std::vector<pid_t> doors;
    std::vector<pid_t> bridges;
    for (auto& s : sessions) {
      bridges.push_back(s->pid());
      doors.push_back(FirstChild(s->pid()));
    }
    Idle(sessions, 0.5);
    auto total = [](const std::vector<pid_t>& pids) {
      Usage sum;
      for (pid_t pid : pids) {
        Usage u = ReadUsage(pid);
        sum.cpu += u.cpu;
        sum.wakes += u.wakes;
      }
      return sum;
    };
    const Usage doorsBefore = total(doors);
    const Usage bridgesBefore = total(bridges);
    Idle(sessions, window);
    const Usage doorsAfter = total(doors);
    const Usage bridgesAfter = total(bridges);
    const double doorWakes = static_cast<double>(doorsAfter.wakes - doorsBefore.wakes) / window;
    const double bridgeWakes =
        static_cast<double>(bridgesAfter.wakes - bridgesBefore.wakes) / window;
    const double doorCpu = (doorsAfter.cpu - doorsBefore.cpu) * kSecondsPerWindow / window;
    const bool bounded = reached && (n < 200 || doorWakes < kScaleWakesBound);
    std::printf("%-8d %22.3f %22.3f %18.5f s%s\n", n, doorWakes, bridgeWakes, doorCpu,
                bounded ? "" : "  FAIL");
    ok = ok && bounded;
    sessions.clear();  // end of input: every caller hangs up
  }
  std::filesystem::remove_all(bench.root);
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
