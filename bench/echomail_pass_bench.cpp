// What sharing the message over echomail costs, on real files:
//  - a door's save with sending on (gvhost echomail send run after each save, as the path
//    unit does) beside the same saves with sending off, in turns on two boards so that the
//    disk's moods fall on both alike; and a save made while such a pass still runs, the
//    worst case of two callers saving one just after the other;
//  - gvhost echomail receive taking in 10 000 queued packets after a long outage in one
//    pass, its time and peak memory beside a pass over 100.
//   echomail_pass_bench BIN_DIR [DIRECTORY] [SAVES] [PACKETS]   (DIRECTORY default /tmp)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_board.h"
#include "board/change_source.h"
#include "board/operations.h"
#include "ftn/echo_message.h"
#include "ftn/packet.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const char* kSettings =
    "address = 21:1/101.9\nboss = 21:1/101\npassword = BENCH\narea = TACBOARD\n"
    "inbound = in\noutbound = out\n";

double Median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

double Percentile(std::vector<double> ms, double q) {
  std::sort(ms.begin(), ms.end());
  return ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1))];
}

pid_t Start(const std::string& gvhost, const std::vector<std::string>& args) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv = {const_cast<char*>(gvhost.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (freopen("/dev/null", "w", stdout) == nullptr ||
        freopen("/dev/null", "w", stderr) == nullptr) {
      _exit(126);
    }
    execv(gvhost.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for `pid`; its peak memory in MB.
double Reap(pid_t pid) {
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "gvhost ended with status %d\n", status);
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Board(const fs::path& dir, bool sharing) {
  tac::bench::WriteBenchBoard(dir.string(), 5);
  if (!sharing) return;
  tac::bench::WriteBenchFile((dir / "gvtacbrd.ftn").string(), kSettings);
  fs::permissions(dir / "gvtacbrd.ftn", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "out/00010065.pnt");
}

void Saves(const std::string& gvhost, const fs::path& root, int rounds) {
  const fs::path off = root / "off";
  const fs::path on = root / "on";
  Board(off, false);
  Board(on, true);
  const std::vector<std::string> lines = tac::bench::BenchMessageLines();
  const tac::StatusRecord status = tac::bench::BenchMessageStatus();
  tac::board::SetChangeSource({"gvtacbrd", 1, "Ann Caller"});
  std::vector<double> offMs;
  std::vector<double> onMs;
  auto timedSave = [&](std::vector<double>& into) {
    const auto start = Clock::now();
    tac::board::SavePublic(status, "Ann Caller", true, lines);
    into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  };
  std::vector<double> besideMs;
  for (int i = 0; i < rounds; ++i) {
    // In turns, which board goes first, so neither gains by its place.
    for (const bool sharing : {i % 2 == 0, i % 2 != 0}) {
      if (!sharing) {
        fs::current_path(off);
        timedSave(offMs);
        continue;
      }
      // As the path unit does: the pass starts after the save; the next save finds it done.
      fs::current_path(on);
      timedSave(onMs);
      Reap(Start(gvhost, {"echomail", "send", "--dir", on.string()}));
    }
    // The worst case, a caller saving while the pass of the save before still runs.
    fs::current_path(on);
    const pid_t sender = Start(gvhost, {"echomail", "send", "--dir", on.string()});
    timedSave(besideMs);
    Reap(sender);
  }
  Reap(Start(gvhost, {"echomail", "send", "--dir", on.string()}));
  size_t packets = 0;
  for (const auto& entry : fs::directory_iterator(on / "in")) {
    packets += entry.path().extension() == ".pkt" ? 1 : 0;
  }
  std::printf("door save, sending off (baseline)      median %7.3f ms  p90 %7.3f ms  (%d saves)\n",
              Median(offMs), Percentile(offMs, 0.9), rounds);
  std::printf(
      "door save, sending on                 median %7.3f ms  p90 %7.3f ms  (%zu packets)\n",
      Median(onMs), Percentile(onMs, 0.9), packets);
  std::printf("door save, beside a pass that runs    median %7.3f ms  p90 %7.3f ms\n",
              Median(besideMs), Percentile(besideMs, 0.9));
  std::printf("  on / off: %.2f times the median (aim: within 1.2); beside a pass: %.2f\n",
              Median(onMs) / Median(offMs), Median(besideMs) / Median(offMs));
}

// A board whose point queue holds `count` packets of one message each, named in a flow
// file as a tosser names them; the time and peak memory of one receive pass.
void Receive(const std::string& gvhost, const fs::path& dir, int count, double& seconds,
             double& peakMb) {
  Board(dir, true);
  const fs::path queue = dir / "out/00010065.pnt";
  const std::time_t now = std::time(nullptr);
  std::string flow;
  for (int i = 0; i < count; ++i) {
    tac::ftn::EchoMessage message;
    message.area = "TACBOARD";
    message.origin = {21, 1, 102, 9};
    message.serial = static_cast<uint32_t>(i + 1);
    message.utcTime = now - 86400 + i;
    message.author = "Zoe Far";
    message.bbsName = "Far Away BBS";
    message.lines = {"Message number " + std::to_string(i) + " from the far BBS", "second line"};
    tac::ftn::Packet packet;
    packet.header = {{21, 1, 101, 0}, {21, 1, 101, 9}, "BENCH", now};
    packet.messages.push_back(tac::ftn::EncodeEchoMessage(message, {21, 1, 101, 9}));
    char name[16];
    std::snprintf(name, sizeof name, "%08x.pkt", i);
    tac::bench::WriteBenchFile((queue / name).string(), tac::ftn::EncodePacket(packet));
    flow += "^" + fs::absolute(queue / name).string() + "\n";
  }
  tac::bench::WriteBenchFile((queue / "00000009.flo").string(), flow);
  const auto start = Clock::now();
  peakMb = Reap(Start(gvhost, {"echomail", "receive", "--dir", dir.string()}));
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!fs::is_empty(queue)) std::fprintf(stderr, "the queue in %s is not empty\n", dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: echomail_pass_bench BIN_DIR [DIRECTORY] [SAVES] [PACKETS]\n");
    return 2;
  }
  const std::string gvhost = fs::absolute(fs::path(argv[1]) / "gvhost").string();
  const std::string base = argc > 2 ? argv[2] : "/tmp";
  const int saves = argc > 3 ? std::atoi(argv[3]) : 200;
  const int packets = argc > 4 ? std::atoi(argv[4]) : 10000;
  std::string pattern = base + "/echomail_pass_bench.XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  const fs::path root = pattern;
  std::printf("working in %s\n", root.c_str());
  Saves(gvhost, root, saves);

  double fewSeconds = 0, fewMb = 0, manySeconds = 0, manyMb = 0;
  Receive(gvhost, root / "few", 100, fewSeconds, fewMb);
  Receive(gvhost, root / "many", packets, manySeconds, manyMb);
  std::printf("receive, 100 packets (baseline)     %7.3f s  peak %6.1f MB\n", fewSeconds, fewMb);
  std::printf(
      "receive, %d packets               %7.3f s  peak %6.1f MB  (aim: under 10 s, "
      "memory as for 100)\n",
      packets, manySeconds, manyMb);
  fs::current_path(base);
  if (std::getenv("KEEP") == nullptr) fs::remove_all(root);
  return 0;
}
