// How long a save holds the shared files' lock beside a long history, and what a viewer's
// count waits meanwhile, on real files. A second process takes the lock over and over
// while the save runs: its longest take is the longest any other node waits, which is the
// save's longest hold (its own take, a fraction of a millisecond, included).
//   history_trim_bench [DIRECTORY]   (DIRECTORY: where to work, default /tmp)
//   history_trim_bench --board DIR   (writes a configuration and status into DIR)
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_board.h"
#include "board/history_entry.h"
#include "board/operations.h"
#include "records/shared_files_lock.h"
#include "viewer/logon_viewer.h"

namespace {

using Clock = std::chrono::steady_clock;
using tac::board::HistoryEntry;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// What the two processes share: the prober's findings and the flags that steer it.
struct Shared {
  std::atomic<bool> stop{false};
  std::atomic<bool> saving{false};
  std::atomic<double> longest{0};  // ms, the longest take while `saving`
  std::atomic<int> probes{0};      // the prober's takes ended while `saving`
  std::atomic<int> counts{0};      // the viewer's counts made while `saving`
  std::atomic<double> countMs[4096];
};

Shared* MakeShared() {
  void* memory =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    std::perror("mmap");
    std::exit(2);
  }
  return new (memory) Shared();
}

// A child process running `body` until the parent sets `stop`.
pid_t Start(Shared& shared, const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    while (!shared.stop.load()) body();
    _exit(0);
  }
  return pid;
}

void Stop(Shared& shared, pid_t pid) {
  shared.stop = true;
  waitpid(pid, nullptr, 0);
  shared.stop = false;
}

// Another node taking the lock as soon as it may, a little apart so that the save gets it.
void Probe(Shared& shared) {
  const bool before = shared.saving.load();
  const auto start = Clock::now();
  { const tac::SharedFilesLock lock; }
  const double ms = Ms(Clock::now() - start);
  if (!before && !shared.saving.load()) return;
  ++shared.probes;
  if (ms > shared.longest.load()) shared.longest = ms;
  std::this_thread::sleep_for(std::chrono::microseconds(200));
}

std::string History(int64_t entries, size_t linesEach) {
  std::string bytes;
  HistoryEntry entry;
  entry.Time = "2026-12-25T21:04:00Z";
  entry.Node = 1;
  entry.Program = "gvtacbrd";
  entry.By = entry.Author = "Ann Caller";
  entry.Lines.assign(linesEach, std::string(70, 'x'));
  for (int64_t id = 1; id <= entries; ++id) {
    entry.Id = id;
    bytes += tac::board::EncodeHistoryLine(entry);
  }
  return bytes;
}

// The history put in place and on the disk, so that no flush of the saves below waits
// for its writeback.
void PlaceHistory(const std::string& bytes) {
  tac::bench::WriteBenchFile("../shared/gvtacbrd.his", bytes);
  sync();
}

const std::vector<std::string> kLines = tac::bench::BenchMessageLines();

double Save() {
  const auto start = Clock::now();
  tac::board::SavePublic(tac::bench::BenchMessageStatus(), "Ann Caller", true, kLines);
  return Ms(Clock::now() - start);
}

// The first save on the history (the one that cuts it, past its bound) and ten saves after
// it, with the prober running: the longest hold of each, and the first save's whole time.
void LockHolds(Shared& shared, const char* what, const std::string& history) {
  PlaceHistory(history);
  const pid_t prober = Start(shared, [&] { Probe(shared); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  shared.longest = 0;
  shared.probes = 0;
  // Each phase read once the take it held up has ended.
  const auto settle = std::chrono::milliseconds(20);
  shared.saving = true;
  const double first = Save();
  shared.saving = false;
  std::this_thread::sleep_for(settle);
  const double firstHold = shared.longest.load();
  const int firstProbes = shared.probes.load();
  shared.longest = 0;
  shared.saving = true;
  for (int i = 0; i < 10; ++i) Save();
  shared.saving = false;
  std::this_thread::sleep_for(settle);
  const double laterHold = shared.longest.load();
  Stop(shared, prober);
  std::printf(
      "%-24s %10zu bytes  first save %7.1f ms, longest hold %7.2f ms (%3d takes); next 10 "
      "longest hold %6.2f ms   goal <= 20 ms\n",
      what, history.size(), first, firstHold, firstProbes, laterHold);
}

// A viewer's count every 10 ms while first saves run on `history`, `rounds` of them: the
// counts that started during a save, their p90 and max.
void ViewerCounts(Shared& shared, const char* what, const std::string& history, int rounds) {
  tac::ViewerState state;
  state.config.ShowLimit = 30000;
  state.status = tac::bench::BenchMessageStatus();
  state.text = kLines;
  state.shown = true;
  shared.counts = 0;
  const pid_t viewer = Start(shared, [&] {
    const bool before = shared.saving.load();
    const auto start = Clock::now();
    tac::CountShowing(state);
    const double ms = Ms(Clock::now() - start);
    if (before || shared.saving.load()) {
      const int at = shared.counts.fetch_add(1);
      if (at < 4096) shared.countMs[at] = ms;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  for (int i = 0; i < rounds; ++i) {
    PlaceHistory(history);
    shared.saving = true;
    Save();
    shared.saving = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the count it held up ends
  }
  Stop(shared, viewer);
  std::vector<double> ms;
  for (int i = 0; i < std::min(shared.counts.load(), 4096); ++i) ms.push_back(shared.countMs[i]);
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) ms.push_back(0);
  std::printf("%-30s counts %4zu  p90 %8.2f ms  max %8.2f ms\n", what, ms.size(),
              ms[static_cast<size_t>(0.9 * static_cast<double>(ms.size() - 1))], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--board") {
    tac::bench::WriteBenchBoard(argv[2], 5);  // for the script's restores
    return 0;
  }
  const std::string base = argc > 1 ? argv[1] : "/tmp";
  const std::optional<std::filesystem::path> node =
      tac::bench::EnterBenchNode(base, "history_trim_bench");
  if (!node) return 2;
  const std::filesystem::path& root = *node;
  tac::bench::WriteBenchBoard((root / "shared").string(), 5);
  Save();  // the message and the lock file in place
  Shared& shared = *MakeShared();
  std::printf("working in %s; 10 000 entries kept\n", root.c_str());

  LockHolds(shared, "10^4 entries", History(10000, 3));
  LockHolds(shared, "10^5 entries", History(100000, 3));
  const std::string million = History(1000000, 3);
  LockHolds(shared, "10^6 entries", million);
  LockHolds(shared, "100 MB (5 lines each)", History(100 * 1024 * 1024 / 430, 5));

  ViewerCounts(shared, "viewer, saves on 10 entries", History(10, 3), 100);
  ViewerCounts(shared, "viewer, first saves on 10^6", million, 5);

  std::filesystem::current_path(base);
  std::filesystem::remove_all(root);
  return 0;
}
