#pragma once
// A small FTN network on loopback for end-to-end tests and benchmarks: three nodes,
// 21:1/100 (the hub), 21:1/101 and 21:1/102 (leaves), each with its own binkd (its own
// port on 127.0.0.1, a BSO outbound, a secure inbound, a session password per link) and
// its own crashmail (one echo area, TACBOARD, linked hub <-> leaves, plain .pkt files).
// Each leaf has a Tacboard point, 21:1/10x.9, with a packet password, in the area's
// EXPORT: what the tosser queues for it lies in the leaf's outbound under
// 0001006x.pnt/00000009.*.
//
// binkd's exec line runs one round after every session that brought packets: crashmail
// TOSS, a copy of each packet queued for the point (so a test can read every packet it
// saw) and, on a leaf, `gvhost echomail receive`, one round at a time; then a one-shot
// `binkd -p` so the next hop need not wait for a rescan. Every packet crashmail tosses
// is copied too (BEFORETOSS).
//
//   tac::e2e::EchoNetworkOptions options;
//   options.root = dir.path();
//   tac::e2e::EchoNetwork net(options);
//   net.StartAll();
//   ... a packet in net.Node(101).Inbound() ...
//   net.Toss(101);                     // a round, as after a session or a send
//   net.WaitUntil([&] { ... }, 5s);    // the far point's queue, a board's files
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/call/child_process.h"

namespace tac::e2e {

// Which of the network's programs is not installed ("binkd", "crashmail", both); empty
// when both are on PATH.
std::string MissingPeers();

// One node of the network, and the paths of its files.
struct EchoNode {
  int node = 0;  // 100, 101 or 102 of net 1, zone 21
  std::string dir;
  int port = 0;  // binkd's, on 127.0.0.1

  std::string Address() const;       // "21:1/101"
  std::string PointAddress() const;  // "21:1/101.9": the Tacboard point of a leaf
  std::string Inbound() const;       // binkd's secure inbound, crashmail's INBOUND
  std::string Outbound() const;      // the BSO outbound of zone 21
  // Where crashmail queues the point's mail: Outbound()/0001006x.pnt.
  std::string PointQueue() const;
  std::string Seen() const;           // copies of every packet tossed here or queued for the point
  std::string LinkPassword() const;   // a leaf's session and packet password with the hub
  std::string PointPassword() const;  // the point's packet password
  std::string BinkdConfig() const;
  std::string CrashmailConfig() const;
  // A leaf's Tacboard directory, its gvtacbrd.ftn naming the point, its password, the
  // area and the node's inbound and outbound (the board's own files are the test's).
  std::string Tacboard() const;
  std::string BbsName() const;  // its origin line's name: "BBS 101"
};

struct EchoNetworkOptions {
  std::string root;  // an empty directory; every node lives below it
  // gvhost's path: each round of a leaf ends with `gvhost echomail receive` in its
  // Tacboard directory. Empty: the point's queue is left as the tosser made it.
  std::string gvhost;
  // binkd -p after each round's toss: the next hop is called at once, not at the next
  // rescan (one second with `rescan-delay 1`). Off for a benchmark of the shipped setup.
  bool pollAfterToss = true;
};

class EchoNetwork {
 public:
  static constexpr int kHub = 100;
  static const std::vector<int>& Nodes();  // 100, 101, 102
  static const std::vector<int>& Leaves();

  // Writes every node's directories and settings; starts nothing.
  explicit EchoNetwork(EchoNetworkOptions options);
  // Stops every binkd still running, and every program it started.
  ~EchoNetwork();
  EchoNetwork(const EchoNetwork&) = delete;
  EchoNetwork& operator=(const EchoNetwork&) = delete;

  const EchoNode& Node(int node) const;

  // binkd of `node` as a daemon (server and client), back once it takes connections;
  // throws std::runtime_error when it does not within a few seconds.
  void Start(int node);
  void StartAll();
  // Its daemon killed with every process it started (a node down).
  void Stop(int node);
  // A node back up calls its uplink(s) once, as a poll at start does: what was queued
  // for it while it was down comes now. False when binkd -p did not end in time.
  bool PollUplinks(int node);

  // `gvhost echomail send` in the leaf's Tacboard directory, then a round of the leaf (a
  // save's packet tossed on its way). False when either failed or did not end in time.
  bool Send(int leaf);
  // One round of `node`, as its exec line runs it (toss, the point's queue copied, the
  // take-in, the poll), waited for. False when it did not end within a few seconds.
  bool Toss(int node);
  // How many rounds have ended on `node` (by the exec line or Toss).
  int Rounds(int node) const;

  // Checks `condition` every 20 ms until it holds or `timeout` has passed.
  static bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
  // Until `node` has ended at least `rounds` rounds.
  bool WaitForRounds(int node, int rounds, std::chrono::milliseconds timeout) const;

  // Every packet copied so far (tossed anywhere, queued for a point), by path.
  std::vector<std::string> SeenPackets() const;
  // The names of the files in `node`'s point queue, sorted.
  std::vector<std::string> PointQueueFiles(int node) const;
  // Every node's binkd and crashmail log and round output, for failure messages.
  std::string Logs() const;

 private:
  void WriteNode(const EchoNode& node);
  const EchoNetworkOptions options_;
  std::map<int, EchoNode> nodes_;
  std::map<int, std::unique_ptr<host::ChildProcess>> daemons_;
};

}  // namespace tac::e2e
