// How long a door's save and a viewer's count hold the shared files' lock, on real files:
// a shared directory and a node directory linked to it, as a BBS with several nodes has.
// Each call is timed whole (taking the free lock, finishing nothing, the change with its
// flushes, letting go), which is what another node waits for at most.
//   lock_hold_bench [DIRECTORY] [ROUNDS]   (DIRECTORY: where to work, default /tmp)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_board.h"
#include "board/history_entry.h"
#include "board/network_message.h"
#include "board/operations.h"
#include "records/byte_fields.h"
#include "records/shared_files_lock.h"
#include "records/status_record.h"
#include "viewer/logon_viewer.h"

namespace {

using Clock = std::chrono::steady_clock;

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    return ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1))];
  };
  std::printf("%-34s rounds %5zu  median %7.3f ms  p90 %7.3f ms  p99 %7.3f ms  max %7.3f ms\n",
              what, ms.size(), at(0.5), at(0.9), at(0.99), ms.back());
}

std::vector<double> Time(int rounds, const std::function<void(int)>& call) {
  std::vector<double> ms;
  ms.reserve(static_cast<size_t>(rounds));
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    call(i);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string base = argc > 1 ? argv[1] : "/tmp";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 500;
  const std::optional<std::filesystem::path> node =
      tac::bench::EnterBenchNode(base, "lock_hold_bench");
  if (!node) return 2;
  const std::filesystem::path& root = *node;

  const std::vector<std::string> lines = tac::bench::BenchMessageLines();
  const tac::StatusRecord status = tac::bench::BenchMessageStatus();

  std::printf("working in %s\n", root.c_str());
  Report("lock alone (take, recover, let go)",
         Time(rounds, [](int) { const tac::SharedFilesLock lock; }));
  Report("door save (2 files)",
         Time(rounds, [&](int) { tac::board::SavePublic(status, "Ann Caller", true, lines); }));

  tac::ViewerState state;
  state.config.ShowLimit = 30000;
  state.status = status;
  state.text = lines;
  state.shown = true;
  Report("viewer count (1 file)", Time(rounds, [&](int i) {
           // Counted on the record read again; every thousandth round starts afresh.
           if (i % 1000 == 999) tac::board::SavePublic(status, "Ann Caller", true, lines);
           tac::CountShowing(state);
         }));
  Report("sysop's ! (1 file)", Time(rounds, [](int) { tac::board::Revive(); }));

  // A save beside a long history: appended to one of 10 000 entries, and written anew at
  // the bound (an eighth over the 10 000 kept), when the oldest go. The call is timed whole,
  // so that one includes the copy made without the lock; history_trim_bench measures the
  // hold alone.
  std::string history;
  for (int id = 1; id <= 11249; ++id) {
    tac::board::HistoryEntry entry;
    entry.Id = id;
    entry.Time = "2026-12-25T21:04:00Z";
    entry.Node = 1;
    entry.Program = "gvtacbrd";
    entry.By = entry.Author = "Ann Caller";
    entry.Lines = lines;
    history += tac::board::EncodeHistoryLine(entry);
    if (id == 10000) tac::bench::WriteBenchFile("../shared/gvtacbrd.his", history);
  }
  Report("door save, history of 10 000",
         Time(rounds, [&](int) { tac::board::SavePublic(status, "Ann Caller", true, lines); }));
  std::vector<double> atBound;
  for (int i = 0; i < std::min(rounds, 50); ++i) {
    tac::bench::WriteBenchFile("../shared/gvtacbrd.his", history);
    const std::vector<double> one =
        Time(1, [&](int) { tac::board::SavePublic(status, "Ann Caller", true, lines); });
    atBound.push_back(one.front());
  }
  Report("door save, history at its bound", atBound);

  // A message from another BBS beside the history of 10 000: one that stands (each
  // newer than the last), and one older than the standing one, which changes nothing.
  // Both read the configuration, which lets it have the message's lines.
  tac::bench::WriteBenchBoard("../shared", 3);
  tac::bench::WriteBenchFile("../shared/gvtacbrd.his",
                             history.substr(0, history.rfind('\n', history.size() / 2) + 1));
  tac::board::NetworkMessage message;
  message.key = {std::time(nullptr) - 3600, {21, 1, 102, 0}, 1};
  message.bbsName = "Far Away BBS";
  message.author = "Zoe Far";
  message.lines = lines;
  const tac::ftn::FtnAddress own{21, 1, 101, 9};
  Report("network message taken in", Time(rounds, [&](int) {
           ++message.key.serial;
           tac::board::TakeInNetworkMessage(message, own, std::time(nullptr));
         }));
  message.key.serial = 0;
  Report("network message older, no change", Time(rounds, [&](int) {
           tac::board::TakeInNetworkMessage(message, own, std::time(nullptr));
         }));

  std::filesystem::current_path(base);
  std::filesystem::remove_all(root);
  return 0;
}
