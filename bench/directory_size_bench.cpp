// What a door's save and a viewer's count cost with many files beside the shared files
// (telegrams, when the display directory is the Tacboard directory): each call timed whole
// with 0, 10 000 and 100 000 such files, and saves a second beside a floor that does the
// least a crash-safe save of two files can do (a lock, each new file written, flushed and
// renamed, the directory flushed once), and beside the same floor with a history entry
// appended and flushed as a third file.
//   directory_size_bench [DIRECTORY] [ROUNDS] [COUNTS...]   (default /tmp 300 0 10000 100000)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_board.h"
#include "board/operations.h"
#include "records/byte_fields.h"
#include "records/locked_files.h"
#include "records/status_record.h"
#include "records/whole_file.h"
#include "viewer/logon_viewer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double median = 0;
  double perSecond = 0;
};

double Ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Figures Summary(std::vector<double> ms) {
  double total = 0;
  for (const double each : ms) total += each;
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], 1000.0 * static_cast<double>(ms.size()) / total};
}

// Runs `call` `rounds` times: the median call and the calls a second over the whole run.
Figures Time(int rounds, const std::function<void(int)>& call) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    call(i);
    ms.push_back(Ms(start));
  }
  return Summary(ms);
}

// Runs each of `calls` in turn `rounds` times, so all see the same load on a shared
// machine.
std::vector<Figures> TimeInTurn(int rounds, const std::vector<std::function<void()>>& calls) {
  std::vector<std::vector<double>> ms(calls.size());
  for (int i = 0; i < rounds; ++i) {
    for (size_t k = 0; k < calls.size(); ++k) {
      const auto start = Clock::now();
      calls[k]();
      ms[k].push_back(Ms(start));
    }
  }
  std::vector<Figures> figures;
  for (std::vector<double>& each : ms) figures.push_back(Summary(std::move(each)));
  return figures;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror(path.c_str());
    std::exit(2);
  }
  fsync(fd);
  close(fd);
}

// The floor: the lock taken, two new files written, flushed and renamed in, the
// directory flushed once, the lock let go. With `entry`, a line is also appended to a third
// file and flushed before the renames, as a save enters the message in its history.
void FloorSave(const std::string& dir, const std::string& text, const std::string& status,
               const std::string* entry = nullptr) {
  const int lock = open((dir + "/floor.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  flock(lock, LOCK_EX);
  WriteFile(dir + "/floor.txt.new", text);
  WriteFile(dir + "/floor.dat.new", status);
  if (entry) {
    const int fd =
        open((dir + "/floor.his").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, entry->data(), entry->size()) != static_cast<ssize_t>(entry->size())) {
      std::perror("floor.his");
      std::exit(2);
    }
    fsync(fd);
    close(fd);
  }
  std::rename((dir + "/floor.txt.new").c_str(), (dir + "/floor.txt").c_str());
  std::rename((dir + "/floor.dat.new").c_str(), (dir + "/floor.dat").c_str());
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fsync(fd);
  close(fd);
  close(lock);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string base = argc > 1 ? argv[1] : "/tmp";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 300;
  std::vector<int> counts;
  for (int i = 3; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {0, 10000, 100000};

  std::string pattern = base + "/directory_size_bench.XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::filesystem::path root = pattern;
  std::filesystem::current_path(root);

  const std::vector<std::string> lines = tac::bench::BenchMessageLines();
  const tac::StatusRecord status = tac::bench::BenchMessageStatus();
  const auto record = tac::EncodeStatus(status);
  const std::string statusBytes(tac::RecordText(record));
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";

  tac::ViewerState state;
  state.config.ShowLimit = 30000;
  state.status = status;
  state.text = lines;
  state.shown = true;
  WriteFile("gvtacbrd.cfg", std::string(1, '\0'));
  tac::board::SavePublic(status, "Ann Caller", true, lines);

  std::printf("working in %s, %d rounds each\n", root.c_str(), rounds);
  // The entry the floor with a history appends: as long as the save's own.
  const std::string history = tac::ReadWholeFile("gvtacbrd.his");
  const std::string entry = history.substr(0, history.find('\n') + 1);
  // Saves a second over the whole run, and in brackets the same ratio from the median
  // times, which a stall of the shared disk in one round does not move.
  std::printf("%8s  %9s  %9s  %9s  %9s  %13s  %15s  %17s\n", "files", "count ms", "save ms",
              "saves/s", "floor ms", "of floor", "floor+entry ms", "of floor+entry");
  int made = 0;
  for (const int count : counts) {
    for (; made < count; ++made) {
      const int fd =
          open((std::to_string(made + 1) + ".BBS").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      close(fd);
    }
    const Figures counted = Time(rounds, [&](int i) {
      // Counted on the record read again; every thousandth round starts afresh.
      if (i % 1000 == 999) tac::board::SavePublic(status, "Ann Caller", true, lines);
      tac::CountShowing(state);
    });
    const std::vector<Figures> turns =
        TimeInTurn(rounds, {[&] { tac::board::SavePublic(status, "Ann Caller", true, lines); },
                            [&] { FloorSave(root, text, statusBytes); },
                            [&] { FloorSave(root, text, statusBytes, &entry); }});
    const Figures& saved = turns[0];
    std::printf("%8d  %9.3f  %9.3f  %9.1f  %9.3f  %5.2f (%5.2f)  %15.3f  %9.2f (%5.2f)\n", count,
                counted.median, saved.median, saved.perSecond, turns[1].median,
                saved.perSecond / turns[1].perSecond, turns[1].median / saved.median,
                turns[2].median, saved.perSecond / turns[2].perSecond,
                turns[2].median / saved.median);
    std::fflush(stdout);
  }

  std::filesystem::current_path(base);
  std::filesystem::remove_all(root);
  return 0;
}
