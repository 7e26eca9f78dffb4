#pragma once
// What the socket fuzzer plants among gvhost's files while its callers call: symbolic
// links to a sentinel file outside, links to a file missing there, and FIFOs. In the
// Tacboard directory (which the BBS's group may write) it plants them as a member of the
// group could, putting the real file aside and back; in a node's directory only between
// calls (while it holds the node's lock), as a stray program of gvhost's own user could.
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tac::bench {

class StormPlanter {
 public:
  // `board` the Tacboard directory (made the group's to write here), `outside` a
  // directory of its own that nothing may write in (made here, holding the sentinel).
  StormPlanter(std::string board, std::string outside, unsigned seed);
  ~StormPlanter();
  StormPlanter(const StormPlanter&) = delete;
  StormPlanter& operator=(const StormPlanter&) = delete;

  // Plants and takes away, from a thread of its own, until Stop, which takes back what
  // still stands in the Tacboard directory.
  void Start();
  void Stop();

  long planted() const { return planted_; }
  // What was written or made outside: the sentinel changed, files beside it; none when
  // nothing was.
  std::vector<std::string> Check() const;

 private:
  struct Planted {
    std::string path;
    bool putAside = false;
    std::chrono::steady_clock::time_point until;
  };
  void Run();
  void Plant(const std::string& path);
  void PlantOnBoard();
  void PlantInFreeNode();
  void TakeAway(const Planted& planted);

  std::string board_;
  std::string outside_;
  std::mt19937 random_;
  std::atomic<bool> stop_{false};
  std::atomic<long> planted_{0};
  std::vector<Planted> standing_;
  std::thread thread_;
};

}  // namespace tac::bench
