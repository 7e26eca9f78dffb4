// What a door's save and a viewer's count cost with many files beside the shared files
// (telegrams, when the display directory is the Tacboard directory): each call timed whole
// with 0, 10 000 and 100 000 such files, and saves a second beside a floor that does the
// least a crash-safe save of two files can do (a lock, each new file written, flushed and
// renamed, the directory flushed once), and beside the same floor with a history entry
// appended and flushed as a third file. Then whole door calls as a BBS makes them, one
// process per call (`gvhost door --run viewer`, the caller on its standard streams), in a
// Tacboard directory with as many files beside: from the start to the message on the
// caller's screen, and the CPU time of the call (gvhost and the viewer), with the sysop's
// default message there and without it (the caller has no telegram in either), each
// beside the same call with no files beside.
//   directory_size_bench [DIRECTORY] [ROUNDS] [COUNTS...]   (default /tmp 300 0 10000 100000)
//   With USERS=<count> in the environment the door calls' user index holds that many
//   users, the caller the first.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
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
#include "records/config_record.h"
#include "records/dos_text.h"
#include "records/locked_files.h"
#include "records/status_record.h"
#include "records/whole_file.h"
#include "viewer/logon_viewer.h"

extern char** environ;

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

// Empty files named first.BBS, first+1.BBS, ... in `dir` until it holds `count` of them
// (other users' telegrams).
void FillTo(const std::string& dir, int& made, int count, int first = 1) {
  for (; made < count; ++made) {
    const int fd = open((dir + "/" + std::to_string(made + first) + ".BBS").c_str(),
                        O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    close(fd);
  }
}

// A Tacboard directory whose message stays current and whose caller, "Ann Caller", has no
// telegram; `users` users in its index, the caller the first.
void WriteCallBoard(const std::string& dir, long users) {
  tac::bench::WriteBenchBoard(dir, 10);
  const std::string bytes = tac::ReadWholeFile(dir + "/gvtacbrd.cfg");
  tac::ConfigRecord config = tac::DecodeConfig(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  config.ShowLimit = 30000;
  config.LocalDisplay = 'N';
  config.UseDefault = 'Y';
  tac::bench::WriteBenchFile(dir + "/gvtacbrd.cfg",
                             std::string(tac::RecordText(tac::EncodeConfig(config))));
  tac::bench::WriteBenchFile(
      dir + "/gvtacbrd.dat",
      std::string(tac::RecordText(tac::EncodeStatus(tac::bench::BenchMessageStatus()))));
  tac::bench::WriteBenchFile(dir + "/gvtacbrd.txt",
                             tac::JoinDosLines(tac::bench::BenchMessageLines()));
  std::string index;
  for (long i = 1; i <= users; ++i) {
    const std::string name = i == 1 ? "Ann Caller" : "User " + std::to_string(i);
    index += static_cast<char>(name.size());
    index += tac::FixedText(name, 30);
  }
  tac::bench::WriteBenchFile(dir + "/GVUSERS.PTR", index);
}

struct CallFigures {
  double screenMs = 0;  // from the start to the message's last line
  double cpuMs = 0;     // the call's own and its viewer's
};

// One call of `gvhost door --run viewer` on its standard streams: a key once the message
// is shown, then the call's end.
CallFigures DoorCall(const std::string& bin, const std::string& board, const std::string& drop) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::exit(2);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string gvhost = bin + "/gvhost";
  std::vector<std::string> args = {gvhost,  "door", "--dropfile", drop,     "--dir",  board,
                                   "--bin", bin,    "--run",      "viewer", "--cp437"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, gvhost.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::exit(2);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  CallFigures figures;
  const std::string last = tac::bench::BenchMessageLines().back();
  std::string seen;
  char buffer[4096];
  bool keyed = false;
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
    seen.append(buffer, static_cast<size_t>(got));
    if (!keyed && seen.find(last) != std::string::npos) {
      figures.screenMs = Ms(start);
      keyed = write(in[1], "x", 1) == 1;
    }
  }
  close(out[0]);
  close(in[1]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!keyed) {
    std::fprintf(stderr, "the call showed no message\n");
    std::exit(1);
  }
  figures.cpuMs = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
  return figures;
}

// The median screen time and CPU time of `rounds` calls.
CallFigures DoorCalls(int rounds, const std::string& bin, const std::string& board,
                      const std::string& drop) {
  std::vector<double> screen, cpu;
  for (int i = 0; i < rounds; ++i) {
    const CallFigures call = DoorCall(bin, board, drop);
    screen.push_back(call.screenMs);
    cpu.push_back(call.cpuMs);
  }
  std::sort(screen.begin(), screen.end());
  std::sort(cpu.begin(), cpu.end());
  return {screen[screen.size() / 2], cpu[cpu.size() / 2]};
}

// The door calls beside `counts` files, with and without the default message, each
// beside the same call in the directory with no files beside.
void DoorCallFigures(const std::filesystem::path& root, int rounds,
                     const std::vector<int>& counts) {
  const std::string bin = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  const std::string board = (root / "calls").string();
  const std::string node = (root / "bbs-node").string();
  std::filesystem::create_directories(node);
  const long users = std::getenv("USERS") ? std::atol(std::getenv("USERS")) : 1;
  WriteCallBoard(board, users);
  const std::string drop = node + "/DOOR32.SYS";
  tac::bench::WriteBenchFile(
      drop, tac::JoinDosLines({"0", "0", "38400", "Bench BBS", "2", "Ann Caller", "Ann Caller",
                               "10", "60", "1", "1"}));
  const std::string dft = board + "/gvtacbrd.dft";
  DoorCall(bin, board, drop);  // the caller joins the index, the node is made
  std::printf("door calls (gvhost door --run viewer), %d each, %ld users in the index\n", rounds,
              users);
  std::printf("%8s  %-15s  %10s  %10s  %12s  %10s\n", "files", "default message", "screen ms",
              "of empty", "CPU ms", "of empty");
  CallFigures empty[2];
  int made = 0;
  for (const int count : counts) {
    FillTo(board, made, count, 2);  // the caller is user 1
    for (int present = 1; present >= 0; --present) {
      if (present) {
        tac::bench::WriteBenchFile(dft, "The sysop's default message.\r\n");
      } else {
        std::filesystem::remove(dft);
      }
      const CallFigures figures = DoorCalls(rounds, bin, board, drop);
      if (made == 0) empty[present] = figures;
      std::printf("%8d  %-15s  %10.2f  %10.2f  %12.2f  %10.2f\n", count,
                  present ? "there" : "absent", figures.screenMs,
                  figures.screenMs / empty[present].screenMs, figures.cpuMs,
                  figures.cpuMs / empty[present].cpuMs);
      std::fflush(stdout);
    }
  }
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
    FillTo(".", made, count);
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

  DoorCallFigures(root, std::max(rounds / 10, 20), counts);

  std::filesystem::current_path(base);
  std::filesystem::remove_all(root);
  return 0;
}
