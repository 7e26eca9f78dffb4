#include "bench/storm_planter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tac::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kSentinel = "the sysop's own file: no program of Tacboard writes here\n";

// The files the programs open in the Tacboard directory (which is the display and work
// directory here), and in a node's directory.
const char* const kBoardNames[] = {"gvtacbrd.txt", "gvtacbrd.dat", "gvtacbrd.cfg", "gvtacbrd.dft",
                                   "gvtacbrd.his", "gvtacbrd.lck", "GVUSERS.PTR",  "GVUSERS.LCK",
                                   "1.BBS",        "2.BBS",        "3.BBS"};
const char* const kNodeNames[] = {"gvtacbrd.txt", "gvtacbrd.dat",   "gvtacbrd.cfg", "gvtacbrd.dft",
                                  "GVUSERS.PTR",  "GVDOORS.DAT",    "callers.tmp",  "1.BBS",
                                  "2.BBS",        "node-local.log", "CALLERS.TMP"};
constexpr int kNodes = 4;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

StormPlanter::StormPlanter(std::string board, std::string outside, unsigned seed)
    : board_(std::move(board)), outside_(std::move(outside)), random_(seed) {
  fs::create_directories(outside_);
  std::ofstream(outside_ + "/sentinel", std::ios::binary) << kSentinel;
  // The group's to write, as the sysop's guide allows: planted links there are refused.
  chmod(board_.c_str(), 02770);
}

StormPlanter::~StormPlanter() {
  Stop();
}

void StormPlanter::Start() {
  thread_ = std::thread([this] { Run(); });
}

void StormPlanter::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (const Planted& planted : standing_) TakeAway(planted);
  standing_.clear();
}

std::vector<std::string> StormPlanter::Check() const {
  std::vector<std::string> failures;
  if (ReadAll(outside_ + "/sentinel") != kSentinel) {
    failures.push_back("the sentinel outside was written through a planted link");
  }
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(outside_, ignored)) {
    if (entry.path().filename() != "sentinel") {
      failures.push_back(entry.path().string() + " was made through a planted link");
    }
  }
  return failures;
}

void StormPlanter::Run() {
  while (!stop_) {
    const Clock::time_point now = Clock::now();
    auto due = std::partition(standing_.begin(), standing_.end(),
                              [&](const Planted& planted) { return planted.until > now; });
    for (auto planted = due; planted != standing_.end(); ++planted) TakeAway(*planted);
    standing_.erase(due, standing_.end());
    if (std::uniform_int_distribution<int>(0, 1)(random_) == 0) {
      if (standing_.size() < 3) PlantOnBoard();
    } else {
      PlantInFreeNode();
    }
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 300)(random_)));
  }
}

// A link to the sentinel, a link to a file missing outside, or a FIFO, at `path`.
void StormPlanter::Plant(const std::string& path) {
  std::error_code ignored;
  switch (std::uniform_int_distribution<int>(0, 2)(random_)) {
    case 0:
      fs::create_symlink(outside_ + "/sentinel", path, ignored);
      break;
    case 1:
      fs::create_symlink(outside_ + "/missing-" + std::to_string(planted_), path, ignored);
      break;
    default:
      mkfifo(path.c_str(), 0660);
      break;
  }
  ++planted_;
}

void StormPlanter::PlantOnBoard() {
  const char* name =
      kBoardNames[std::uniform_int_distribution<size_t>(0, std::size(kBoardNames) - 1)(random_)];
  Planted planted{board_ + "/" + name, false, {}};
  if (std::any_of(standing_.begin(), standing_.end(),
                  [&](const Planted& other) { return other.path == planted.path; })) {
    return;
  }
  struct stat st;
  if (lstat(planted.path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return;
    planted.putAside = rename(planted.path.c_str(), (planted.path + ".aside").c_str()) == 0;
    if (!planted.putAside) return;
  }
  Plant(planted.path);
  planted.until = Clock::now() +
                  std::chrono::milliseconds(std::uniform_int_distribution<int>(200, 1500)(random_));
  standing_.push_back(planted);
}

void StormPlanter::PlantInFreeNode() {
  const std::string node =
      board_ + "/nodes/" + std::to_string(std::uniform_int_distribution<int>(1, kNodes)(random_));
  // A node's call holds gvhost.lck: planted only while no call is on the node.
  const int lock =
      open((node + "/gvhost.lck").c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (lock < 0) return;
  if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
    const std::string path =
        node + "/" +
        kNodeNames[std::uniform_int_distribution<size_t>(0, std::size(kNodeNames) - 1)(random_)];
    std::error_code ignored;
    fs::remove(path, ignored);
    Plant(path);
  }
  close(lock);
}

void StormPlanter::TakeAway(const Planted& planted) {
  std::error_code ignored;
  fs::remove(planted.path, ignored);
  if (planted.putAside) rename((planted.path + ".aside").c_str(), planted.path.c_str());
}

}  // namespace tac::bench
