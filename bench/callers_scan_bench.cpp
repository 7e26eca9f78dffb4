// The viewer's scan of callers.tmp for its two words, on a large file in the page cache:
// lines of caller details without either word (the whole file is read), the same with
// both words on the last line, and lines full of the letter the scan looks closer at.
//   callers_scan_bench [--benchmark_...]   (TACBOARD_SCAN_MB sets the size, 100 by default)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "viewer/callers_file.h"

namespace {

std::string Fill(const std::string& line, const std::string& last) {
  const char* mb = std::getenv("TACBOARD_SCAN_MB");
  const size_t size = static_cast<size_t>(mb ? std::atol(mb) : 100) << 20;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("tacboard-callers-" + std::to_string(getpid()) + ".tmp"))
                               .string();
  std::ofstream out(path, std::ios::binary);
  std::string block;
  while (block.size() < (1u << 20)) block += line;
  for (size_t written = 0; written < size; written += block.size()) out << block;
  out << last;
  return path;
}

const std::string kCallerLine = "Caller Name Here, Some Town, 2400 baud, COM1, node 3\r\n";
// The scan looks closer at every "A": a file full of them is its slowest kind.
const std::string kManyA = "ALAN AARONSON, ALABAMA AREA, AVATAR ANS, COM1, AAAA\r\n";

void Scan(benchmark::State& state, const std::string& line, const std::string& last, bool ansi,
          bool local) {
  const std::string path = Fill(line, last);
  const auto bytes = std::filesystem::file_size(path);
  for (auto _ : state) {
    tac::CallerFlags flags = tac::ScanCallerFile(path);
    if (flags.ansi != ansi || flags.local != local) state.SkipWithError("wrong words found");
    benchmark::DoNotOptimize(flags);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  std::filesystem::remove(path);
}

void BM_ScanWithoutTheWords(benchmark::State& state) {
  Scan(state, kCallerLine, "", false, false);
}
void BM_ScanWordsOnTheLastLine(benchmark::State& state) {
  Scan(state, kCallerLine, "ANSI LOCAL\r\n", true, true);
}
void BM_ScanManyA(benchmark::State& state) {
  Scan(state, kManyA, "", false, false);
}

BENCHMARK(BM_ScanWithoutTheWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanWordsOnTheLastLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanManyA)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
