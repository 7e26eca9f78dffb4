// A caller's save on one BBS to the message on the far BBS, across the loopback network
// of tests/e2e/echomail/echo_network.h set up as the sysop's guide ships it: binkd
// daemons with `rescan-delay 1` and no poll after a toss, so each hop waits for the next
// rescan. The save's path unit runs `gvhost echomail send`, the inbound's path unit the
// round of the tosser and `gvhost echomail receive`, as every node's exec line does after
// a session that brought packets.
//   echomail_network_bench BIN_DIR [ROUNDS]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_board.h"
#include "board/change_source.h"
#include "board/operations.h"
#include "records/status_record.h"
#include "tests/e2e/echomail/echo_network.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kGoalSeconds = 3.0;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The seconds from a save on 101 to its text in 102's board; negative when it never came.
double OneRound(tac::e2e::EchoNetwork& net, int round) {
  const std::string line = "Round " + std::to_string(round) + " of the bench";
  const std::string far = net.Node(102).Tacboard() + "/gvtacbrd.txt";
  const auto start = Clock::now();
  std::filesystem::current_path(net.Node(101).Tacboard());
  tac::board::SavePublic(tac::StatusRecord{}, "Ann Caller", true, {line});
  // What the path units run: the pass of gvhost echomail send, then the tosser's round.
  if (!net.Send(101)) return -1;
  if (!tac::e2e::EchoNetwork::WaitUntil(
          [&] { return ReadAll(far).find(line + "\r\n") != std::string::npos; }, 10s)) {
    return -1;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BIN_DIR [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string missing = tac::e2e::MissingPeers();
  if (!missing.empty()) {
    std::fprintf(stderr, "%s not installed: apt-get install binkd crashmail\n", missing.c_str());
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  std::string root = "/tmp/echomail_bench.XXXXXX";
  if (!mkdtemp(root.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  std::vector<double> seconds;
  bool lost = false;
  {
    tac::e2e::EchoNetworkOptions options;
    options.root = root;
    options.gvhost = std::filesystem::absolute(argv[1]).string() + "/gvhost";
    options.pollAfterToss = false;
    tac::e2e::EchoNetwork net(options);
    for (int leaf : tac::e2e::EchoNetwork::Leaves()) {
      tac::bench::WriteBenchBoard(net.Node(leaf).Tacboard(), 3);
    }
    tac::board::SetChangeSource({"gvtacbrd", 1, "Ann Caller"});
    net.StartAll();
    // Saves fall at any moment of the daemons' rescans.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(0, 999);
    for (int round = 1; round <= rounds; ++round) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
      const double taken = OneRound(net, round);
      if (taken < 0) {
        std::fprintf(stderr, "round %d: the save never reached 21:1/102\n%s", round,
                     net.Logs().c_str());
        lost = true;
        break;
      }
      std::printf("round %2d: %.2f s\n", round, taken);
      seconds.push_back(taken);
    }
    std::filesystem::current_path("/");
  }
  std::filesystem::remove_all(root);
  if (lost || seconds.empty()) return 1;
  std::sort(seconds.begin(), seconds.end());
  const double median = seconds[seconds.size() / 2];
  const double worst = seconds.back();
  std::printf(
      "save on 21:1/101 -> in the board of 21:1/102 (two hops, rescan-delay 1), %zu rounds:\n"
      "  median %.2f s, best %.2f s, worst %.2f s   goal: under %.0f s   %s\n",
      seconds.size(), median, seconds.front(), worst, kGoalSeconds,
      worst < kGoalSeconds ? "met" : "NOT met");
  return worst < kGoalSeconds ? 0 : 1;
}
