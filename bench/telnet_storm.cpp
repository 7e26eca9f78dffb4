// The socket fuzzer: random and hostile telnet callers against a real `gvhost telnet`
// for a given time, as an unauthenticated caller from the internet would call it.
//   telnet_storm BIN_DIR [SECONDS = 60] [CALLERS AT ONCE = 12] [SEED = time]
// It makes a Tacboard directory in a scratch directory, starts `gvhost telnet --ask-name`
// there (4 nodes, room for every storm caller) and keeps CALLERS connections going,
// each of one kind picked at random: garbage bytes, option storms that never read,
// subnegotiations of up to 200 KB, floods of line ends, Ctrl-S with keys typed ahead and
// a hang-up while unread, senders of a byte at a time, connections reset mid-call, and
// callers that play along with random menu keys; meanwhile links and FIFOs are planted in
// the Tacboard directory and in free nodes' directories (bench/storm_planter.h), and no
// file outside may be written or made through them. Afterwards gvhost must still run, have
// reported no sanitizer error (on its standard error or in a node's call log), end every
// call within 20 s of the storm's end, and answer a new caller within 5 s; a caller who
// hung up unread must have been let go within 5 s. Prints the figures; exits 1 on a
// failure.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_board.h"
#include "bench/storm_planter.h"
#include "host/call/child_process.h"
#include "tests/support/announced_port.h"
#include "tests/support/process_usage.h"

namespace {

using Clock = std::chrono::steady_clock;
using tac::testing::ChildrenOf;
using tac::testing::CpuTime;
using tac::testing::PeakKb;
using namespace std::chrono_literals;

constexpr unsigned char kIac = 255;

enum Kind {
  kGarbage,
  kOptionStorm,
  kSubnegotiation,
  kLineEnds,
  kStopAndHangUp,
  kSlow,
  kReset,
  kPlaysAlong,
  kKinds
};
const char* const kKindNames[kKinds] = {"garbage",   "option storm", "subnegotiation",
                                        "line ends", "stop+hang-up", "slow",
                                        "reset",     "plays along"};

struct Figures {
  std::mutex mutex;
  long connections[kKinds] = {};
  long refused = 0;  // connects that failed or met the busy line at once
  unsigned long long bytesSent = 0;
  long longestLetGoMs = 0;  // a caller who hung up unread, until gvhost closed
  long lettingGoMeasured = 0;
};

// A connection to 127.0.0.1:port, or -1.
int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

// Sends what the socket takes within `limit`; the bytes it took.
size_t SendFor(int fd, const std::string& bytes, std::chrono::milliseconds limit) {
  size_t done = 0;
  Clock::time_point end = Clock::now() + limit;
  while (done < bytes.size()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    pollfd room{fd, POLLOUT, 0};
    if (poll(&room, 1, static_cast<int>(left)) <= 0) break;
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Reads for `limit` or until `text` arrives or the far end closes; what came.
std::string ReadFor(int fd, std::chrono::milliseconds limit, const std::string& text = {},
                    bool* closed = nullptr) {
  std::string got;
  Clock::time_point end = Clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    pollfd in{fd, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(left)) <= 0) break;
    char buffer[4096];
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      if (closed != nullptr) *closed = true;
      break;
    }
    got.append(buffer, static_cast<size_t>(n));
    if (!text.empty() && got.find(text) != std::string::npos) break;
  }
  return got;
}

class Caller {
 public:
  Caller(int port, unsigned seed, Figures& figures)
      : port_(port), random_(seed), figures_(figures) {}

  void Run(Kind kind) {
    int fd = Connect(port_);
    if (fd < 0) {
      std::lock_guard<std::mutex> hold(figures_.mutex);
      ++figures_.refused;
      return;
    }
    fd_ = fd;
    {
      std::lock_guard<std::mutex> hold(figures_.mutex);
      ++figures_.connections[kind];
    }
    switch (kind) {
      case kGarbage:
        for (size_t i = Pick(1, 8); i > 0; --i) {
          Send(Random(Pick(1, 8192)), 500ms);
          Pause(Pick(0, 50));
        }
        break;
      case kOptionStorm: {
        std::string storm;
        size_t size = Pick(1, 1024) * 1024;
        while (storm.size() < size) {
          storm += static_cast<char>(kIac);
          storm += static_cast<char>(Pick(251, 254));
          storm += static_cast<char>(Pick(0, 40));
        }
        Send(storm, 2s);
        break;
      }
      case kSubnegotiation: {
        std::string sub = {static_cast<char>(kIac), static_cast<char>(250),
                           static_cast<char>(Pick(0, 255))};
        std::string body = Random(Pick(1, 200) * 1024);
        for (char& c : body) {
          if (static_cast<unsigned char>(c) == kIac) c = 'Q';  // the body as sent, not cut
        }
        sub += body;
        if (Pick(0, 3) != 0) sub += "\xff\xf0";
        Send(Name() + sub + "x", 3s);
        ReadFor(fd_, std::chrono::milliseconds(Pick(0, 1000)));
        break;
      }
      case kLineEnds:
        Send(std::string(Pick(1, 2048) * 1024, Pick(0, 1) ? '\r' : '\n'), 2s);
        break;
      case kStopAndHangUp:
        StopAndHangUp();
        break;
      case kSlow:
        for (size_t i = Pick(5, 30); i > 0; --i) {
          Send(Random(1), 200ms);
          Pause(Pick(50, 200));
        }
        break;
      case kReset: {
        Send(Name() + Random(Pick(0, 512)), 500ms);
        ReadFor(fd_, std::chrono::milliseconds(Pick(0, 800)));
        linger reset{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        break;
      }
      case kPlaysAlong:
        Send(Name(), 1s);
        for (size_t i = Pick(1, 20); i > 0; --i) {
          ReadFor(fd_, std::chrono::milliseconds(Pick(10, 300)));
          const char* keys[] = {"x", "T", "E", "Q", "S", "Y", "N", "hello\r", "/M\r", "\x1b[A"};
          Send(keys[Pick(0, 9)], 500ms);
        }
        break;
      default:
        break;
    }
    close(fd_);
  }

 private:
  // Ctrl-S while the viewer draws, 100 KB typed ahead, and a hang-up with all of it
  // taken but unread: gvhost must let the caller go at once.
  void StopAndHangUp() {
    Send(Name(), 1s);
    if (ReadFor(fd_, 10s, "Press any key").find("Press any key") == std::string::npos) return;
    Send("\x13" + std::string(100 * 1024, 'x'), 3s);
    ReadFor(fd_, 200ms);
    shutdown(fd_, SHUT_WR);
    Clock::time_point gone = Clock::now();
    bool closed = false;
    while (!closed && Clock::now() - gone < 30s) ReadFor(fd_, 1s, {}, &closed);
    long ms = static_cast<long>((Clock::now() - gone) / 1ms);
    std::lock_guard<std::mutex> hold(figures_.mutex);
    figures_.longestLetGoMs = std::max(figures_.longestLetGoMs, ms);
    ++figures_.lettingGoMeasured;
  }

  std::string Name() { return "Storm " + std::to_string(Pick(1, 99)) + "\r\n"; }

  void Send(const std::string& bytes, std::chrono::milliseconds limit) {
    size_t sent = SendFor(fd_, bytes, limit);
    std::lock_guard<std::mutex> hold(figures_.mutex);
    figures_.bytesSent += sent;
  }

  void Pause(size_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  size_t Pick(size_t low, size_t high) {
    return std::uniform_int_distribution<size_t>(low, high)(random_);
  }

  std::string Random(size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(Pick(0, 255));
    return bytes;
  }

  int port_;
  int fd_ = -1;
  std::mt19937 random_;
  Figures& figures_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool SanitizerReport(const std::string& text) {
  return text.find("AddressSanitizer") != std::string::npos ||
         text.find("LeakSanitizer") != std::string::npos ||
         text.find("runtime error:") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: telnet_storm BIN_DIR [SECONDS] [CALLERS] [SEED]\n");
    return 2;
  }
  const std::string bin = argv[1];
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  const int callers = argc > 3 ? std::atoi(argv[3]) : 12;
  const unsigned seed = argc > 4 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10))
                                 : static_cast<unsigned>(time(nullptr));
  signal(SIGPIPE, SIG_IGN);

  char scratchName[] = "/tmp/telnet-storm-XXXXXX";
  if (mkdtemp(scratchName) == nullptr) return 2;
  const std::string scratch = scratchName;
  const std::string board = scratch + "/tacboard";
  tac::bench::WriteBenchBoard(board, 5);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return 2;
  const std::string errorsPath = scratch + "/gvhost.err";
  int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  tac::host::ChildSpec spec;
  spec.argv = {bin + "/gvhost",
               "telnet",
               "--listen",
               "127.0.0.1:0",
               "--dir",
               board,
               "--ask-name",
               "--count-showings",
               "no",
               "--max-callers",
               std::to_string(callers * 2 + 8),
               "--max-per-address",
               std::to_string(callers * 2 + 8)};
  spec.stdout_fd = out[1];
  spec.stderr_fd = errors;
  auto gvhost = std::make_unique<tac::host::ChildProcess>(spec);
  close(out[1]);
  std::string said;
  const int port = tac::testing::ReadAnnouncedPort(out[0], said);
  if (port == 0) {
    std::fprintf(stderr, "telnet_storm: gvhost did not start: %s\n", said.c_str());
    return 1;
  }
  const pid_t server = gvhost->pid();
  std::printf("telnet_storm: seed %u, %d s, %d callers at once, gvhost on port %d\n", seed, seconds,
              callers, port);
  std::fflush(stdout);

  Figures figures;
  std::atomic<bool> stop{false};
  std::atomic<long> peakCallKb{0};
  const std::chrono::milliseconds cpuBefore = CpuTime(server);
  const Clock::time_point start = Clock::now();
  std::thread watcher([&] {
    while (!stop) {
      for (pid_t call : ChildrenOf(server)) {
        long kb = PeakKb(call);
        if (kb > peakCallKb) peakCallKb = kb;
      }
      std::this_thread::sleep_for(100ms);
    }
  });
  // Links and FIFOs planted among the files meanwhile, a sentinel file outside.
  tac::bench::StormPlanter planter(board, scratch + "/outside", seed);
  planter.Start();
  std::vector<std::thread> threads;
  for (int i = 0; i < callers; ++i) {
    threads.emplace_back([&, i] {
      std::mt19937 pick(seed + static_cast<unsigned>(i));
      for (unsigned round = 0; Clock::now() - start < std::chrono::seconds(seconds); ++round) {
        Caller caller(port, seed * 7919u + static_cast<unsigned>(i) * 104729u + round, figures);
        caller.Run(static_cast<Kind>(std::uniform_int_distribution<int>(0, kKinds - 1)(pick)));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  planter.Stop();
  const long cpuMs = static_cast<long>((CpuTime(server) - cpuBefore).count());
  const double stormSeconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<std::string> failures;
  if (!gvhost->Running()) failures.push_back("gvhost ended during the storm");
  // Every caller has gone: every call ends.
  Clock::time_point left = Clock::now();
  while (!ChildrenOf(server).empty() && Clock::now() - left < 20s)
    std::this_thread::sleep_for(50ms);
  const long endMs = static_cast<long>((Clock::now() - left) / 1ms);
  if (!ChildrenOf(server).empty()) {
    failures.push_back(std::to_string(ChildrenOf(server).size()) +
                       " calls still running 20 s after their callers left");
  }
  stop = true;
  watcher.join();
  // A new caller is answered.
  Clock::time_point called = Clock::now();
  int probe = Connect(port);
  const std::string answer = probe >= 0 ? ReadFor(probe, 5s, "your name, please") : "";
  const long answerMs = static_cast<long>((Clock::now() - called) / 1ms);
  if (probe >= 0) close(probe);
  if (answer.find("your name, please") == std::string::npos) {
    failures.push_back("a new caller was not asked for a name within 5 s");
  }
  if (figures.longestLetGoMs > 5000) {
    failures.push_back("a caller who hung up unread was held " +
                       std::to_string(figures.longestLetGoMs) + " ms");
  }
  gvhost->Kill(SIGTERM);
  gvhost->WaitExit(20s);
  close(errors);
  std::string reports = ReadAll(errorsPath);
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(board, ignored)) {
    // Only the logs gvhost wrote: a FIFO planted in a node's directory is no call log.
    if (entry.path().filename() == "node-local.log" &&
        std::filesystem::is_regular_file(entry.symlink_status())) {
      reports += ReadAll(entry.path().string());
    }
  }
  if (SanitizerReport(reports)) failures.push_back("a sanitizer reported an error");
  for (std::string& failure : planter.Check()) failures.push_back(std::move(failure));

  long total = 0;
  for (long n : figures.connections) total += n;
  std::printf("telnet_storm: %ld connections in %.0f s (%ld refused at once), %.1f MB sent\n",
              total, stormSeconds, figures.refused,
              static_cast<double>(figures.bytesSent) / (1024.0 * 1024.0));
  for (int k = 0; k < kKinds; ++k) {
    std::printf("  %-15s %ld\n", kKindNames[k], figures.connections[k]);
  }
  std::printf("telnet_storm: peak memory of a call %ld KB; gvhost's server used %.1f%% of a core\n",
              peakCallKb.load(), 100.0 * static_cast<double>(cpuMs) / (stormSeconds * 1000.0));
  std::printf("telnet_storm: %ld links and FIFOs planted; nothing outside written: %s\n",
              planter.planted(), planter.Check().empty() ? "yes" : "no");
  std::printf("telnet_storm: a caller who hung up unread was let go within %ld ms (%ld measured)\n",
              figures.longestLetGoMs, figures.lettingGoMeasured);
  std::printf(
      "telnet_storm: every call ended %ld ms after the storm; a new caller was answered in "
      "%ld ms\n",
      endMs, answerMs);
  for (const std::string& failure : failures)
    std::printf("telnet_storm: FAILED: %s\n", failure.c_str());
  if (failures.empty()) {
    std::filesystem::remove_all(scratch, ignored);
  } else {
    std::printf("telnet_storm: gvhost's directory and standard error kept in %s\n",
                scratch.c_str());
  }
  return failures.empty() ? 0 : 1;
}
