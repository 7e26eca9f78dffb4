#include "tests/e2e/echomail/echo_network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tac::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kZone = 21;
constexpr int kNet = 1;
constexpr int kPoint = 9;
constexpr auto kRoundWait = 10s;  // a round's toss, take-in and poll

// `name` in PATH or the sbin directories (binkd lives in /usr/sbin); empty when missing.
std::string FindProgram(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/local/sbin:/usr/sbin:/sbin";
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

const std::string& Binkd() {
  static const std::string path = FindProgram("binkd");
  return path;
}
const std::string& Crashmail() {
  static const std::string path = FindProgram("crashmail");
  return path;
}

// A port on 127.0.0.1 nobody listens on now.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("no free port on 127.0.0.1");
  }
  close(fd);
  return ntohs(address.sin_port);
}

bool Listening(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected =
      fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) close(fd);
  return connected;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Hex4(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// A program run to its end with its output appended to `log`; false when it did not end
// within `timeout` (it is killed then) or ended other than with 0.
bool RunToEnd(const std::vector<std::string>& argv, const std::string& log,
              std::chrono::milliseconds timeout) {
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  host::ChildSpec spec;
  spec.argv = argv;
  spec.stdout_fd = out;
  spec.stderr_fd = out;
  std::optional<host::ExitStatus> status;
  {
    host::ChildProcess child(spec);
    status = child.WaitExit(timeout);
  }
  if (out >= 0) close(out);
  return status && status->exited && status->code == 0;
}

}  // namespace

std::string MissingPeers() {
  std::string missing;
  for (const auto* program : {&Binkd(), &Crashmail()}) {
    if (!program->empty()) continue;
    const char* name = program == &Binkd() ? "binkd" : "crashmail";
    missing += missing.empty() ? name : std::string(" and ") + name;
  }
  return missing;
}

std::string EchoNode::Address() const {
  return std::to_string(kZone) + ":" + std::to_string(kNet) + "/" + std::to_string(node);
}
std::string EchoNode::PointAddress() const {
  return Address() + "." + std::to_string(kPoint);
}
std::string EchoNode::Inbound() const {
  return dir + "/inbound";
}
std::string EchoNode::Outbound() const {
  return dir + "/outbound";
}
std::string EchoNode::PointQueue() const {
  return Outbound() + "/" + Hex4(kNet) + Hex4(node) + ".pnt";
}
std::string EchoNode::Seen() const {
  return dir + "/seen";
}
std::string EchoNode::LinkPassword() const {
  return "LINK" + std::to_string(node == EchoNetwork::kHub ? 0 : node);
}
std::string EchoNode::PointPassword() const {
  return "POINT" + std::to_string(node);
}
std::string EchoNode::BinkdConfig() const {
  return dir + "/binkd.cfg";
}
std::string EchoNode::CrashmailConfig() const {
  return dir + "/crashmail.prefs";
}
std::string EchoNode::Tacboard() const {
  return dir + "/tacboard";
}
std::string EchoNode::BbsName() const {
  return "BBS " + std::to_string(node);
}

const std::vector<int>& EchoNetwork::Nodes() {
  static const std::vector<int> nodes = {100, 101, 102};
  return nodes;
}
const std::vector<int>& EchoNetwork::Leaves() {
  static const std::vector<int> leaves = {101, 102};
  return leaves;
}

EchoNetwork::EchoNetwork(EchoNetworkOptions options) : options_(std::move(options)) {
  for (int n : Nodes()) {
    EchoNode node;
    node.node = n;
    node.dir = options_.root + "/node" + std::to_string(n);
    node.port = FreePort();
    nodes_[n] = node;
  }
  for (const auto& [n, node] : nodes_) WriteNode(node);
}

EchoNetwork::~EchoNetwork() {
  for (auto& [n, daemon] : daemons_) {
    if (daemon) daemon->Kill(SIGTERM);
  }
  daemons_.clear();  // each group killed and reaped
}

const EchoNode& EchoNetwork::Node(int node) const {
  return nodes_.at(node);
}

void EchoNetwork::WriteNode(const EchoNode& node) {
  for (const std::string& dir :
       {node.dir, node.Inbound(), node.Outbound(), node.Seen(), node.dir + "/unsecure",
        node.dir + "/partial", node.dir + "/tmp", node.dir + "/bad"}) {
    fs::create_directories(dir);
  }
  const bool hub = node.node == kHub;
  const std::string& d = node.dir;

  // binkd: the links this node has, each with its session password.
  std::string binkdNodes;
  const std::vector<int> links = hub ? Leaves() : std::vector<int>{kHub};
  for (int link : links) {
    const EchoNode& other = nodes_.at(link);
    binkdNodes += "node " + other.Address() + "@fidonet 127.0.0.1:" + std::to_string(other.port) +
                  " " + (hub ? other.LinkPassword() : node.LinkPassword()) + "\n";
  }
  WriteText(node.BinkdConfig(), "log " + d +
                                    "/binkd.log\n"
                                    "loglevel 4\n"
                                    "conlog 0\n"
                                    "domain fidonet " +
                                    node.Outbound() + " " + std::to_string(kZone) +
                                    "\n"
                                    "address " +
                                    node.Address() +
                                    "@fidonet\n"
                                    "sysname \"Node " +
                                    std::to_string(node.node) +
                                    "\"\n"
                                    "location \"Loopback\"\n"
                                    "sysop \"Test Sysop\"\n"
                                    "nodeinfo 115200,TCP,BINKP\n"
                                    "iport " +
                                    std::to_string(node.port) +
                                    "\n"
                                    "bindaddr 127.0.0.1\n"
                                    "pid-file " +
                                    d +
                                    "/binkd.pid\n"
                                    "inbound " +
                                    node.Inbound() +
                                    "\n"
                                    "inbound-nonsecure " +
                                    d +
                                    "/unsecure\n"
                                    "temp-inbound " +
                                    d +
                                    "/partial\n"
                                    "rescan-delay 1\n"
                                    "call-delay 1\n"
                                    "exec \"/bin/sh " +
                                    d + "/round.sh\" *.pkt\n" + binkdNodes);

  // crashmail: the links (and a leaf's point) with their packet passwords, one area.
  std::string crashNodes;
  std::string exports = "EXPORT";
  for (int link : links) {
    const EchoNode& other = nodes_.at(link);
    crashNodes += "NODE " + other.Address() + ".0 \"\" \"" +
                  (hub ? other.LinkPassword() : node.LinkPassword()) + "\"\n";
    exports += " " + other.Address() + ".0";
  }
  if (!hub) {
    crashNodes += "NODE " + node.PointAddress() + " \"\" \"" + node.PointPassword() + "\"\n";
    exports += " " + node.PointAddress();
  }
  WriteText(node.CrashmailConfig(),
            "SYSOP \"Test Sysop\"\n"
            "LOGFILE \"" +
                d +
                "/crashmail.log\"\n"
                "LOGLEVEL 4\n"
                "DUPEFILE \"" +
                d +
                "/crashmail.dupes\" 200\n"
                "DUPEMODE KILL\n"
                "LOOPMODE LOG\n"
                "MAXPKTSIZE 50\n"
                "MAXBUNDLESIZE 100\n"
                "DEFAULTZONE " +
                std::to_string(kZone) +
                "\n"
                "INBOUND \"" +
                node.Inbound() +
                "\"\n"
                "OUTBOUND \"" +
                node.Outbound() +
                "\"\n"
                "TEMPDIR \"" +
                d +
                "/tmp\"\n"
                "CREATEPKTDIR \"" +
                d +
                "/tmp\"\n"
                "PACKETDIR \"" +
                node.Outbound() +
                "\"\n"
                "STATSFILE \"" +
                d +
                "/crashmail.stats\"\n"
                "BEFORETOSS \"/bin/sh " +
                d +
                "/keep.sh %f\"\n"
                "CHECKSEENBY\n"
                "CHECKPKTDEST\n"
                "IMPORTSEENBY\n"
                "AKA " +
                node.Address() +
                ".0\n"
                "DOMAIN \"fidonet\"\n" +
                crashNodes + "AREA \"BAD\" " + node.Address() + ".0 MSG \"" + d +
                "/bad\"\n"
                "AREA \"TACBOARD\" " +
                node.Address() + ".0\n" + exports + "\n");

  // A copy of a packet under a name no other copy has.
  WriteText(d + "/keep.sh",
            "cp \"$1\" \"" + node.Seen() + "/$(date +%s%N)-$$-$(basename \"$1\")\"\n");
  if (!hub) {
    fs::create_directories(node.Tacboard());
    WriteText(node.Tacboard() + "/gvtacbrd.ftn",
              "# This BBS, a point of its node, and the node's tosser and mailer\n"
              "address = " +
                  node.PointAddress() +
                  "\n"
                  "boss = " +
                  node.Address() +
                  "\n"
                  "password = " +
                  node.PointPassword() +
                  "\n"
                  "area = TACBOARD\n"
                  "bbs_name = " +
                  node.BbsName() +
                  "\n"
                  "inbound = " +
                  node.Inbound() +
                  "\n"
                  "outbound = " +
                  node.Outbound() +
                  "\n"
                  "send = yes\n"
                  "receive = yes\n");
  }
  // One round after packets came in: what binkd's exec line runs.
  const std::string takeIn = hub || options_.gvhost.empty()
                                 ? ""
                                 : options_.gvhost + " echomail receive --dir " + node.Tacboard();
  WriteText(
      d + "/round.sh",
      "cd " + d + "\n" + Crashmail() + " SETTINGS " + node.CrashmailConfig() +
          " TOSS >>round.out 2>&1\n"
          "for f in " +
          node.Outbound() + "/*.pkt " + node.PointQueue() +
          "/*.?ut; do\n"
          "  [ -f \"$f\" ] && /bin/sh keep.sh \"$f\"\n"
          "done\n" +
          (takeIn.empty() ? "" : takeIn + " >>round.out 2>&1\n") +
          (options_.pollAfterToss ? Binkd() + " -pq " + node.BinkdConfig() + " >>round.out 2>&1\n"
                                  : "") +
          "echo ended >>rounds\n");
}

void EchoNetwork::Start(int n) {
  const EchoNode& node = nodes_.at(n);
  host::ChildSpec spec;
  spec.argv = {Binkd(), "-q", node.BinkdConfig()};
  auto daemon = std::make_unique<host::ChildProcess>(spec);
  if (!WaitUntil([&] { return Listening(node.port) || !daemon->Running(); }, 5s) ||
      !daemon->Running()) {
    throw std::runtime_error("binkd of " + node.Address() +
                             " did not start: " + ReadText(node.dir + "/binkd.log"));
  }
  daemons_[n] = std::move(daemon);
}

void EchoNetwork::StartAll() {
  for (int n : Nodes()) Start(n);
}

void EchoNetwork::Stop(int n) {
  auto found = daemons_.find(n);
  if (found == daemons_.end()) return;
  found->second->Kill(SIGTERM);
  found->second->WaitExit(3s);
  daemons_.erase(found);  // what still runs of its group is killed
}

bool EchoNetwork::PollUplinks(int n) {
  const EchoNode& node = nodes_.at(n);
  std::vector<std::string> argv = {Binkd(), "-pq"};
  for (int link : n == kHub ? Leaves() : std::vector<int>{kHub}) {
    argv.push_back("-P");
    argv.push_back(nodes_.at(link).Address());
  }
  argv.push_back(node.BinkdConfig());
  return RunToEnd(argv, node.dir + "/round.out", kRoundWait);
}

bool EchoNetwork::Send(int leaf) {
  const EchoNode& node = nodes_.at(leaf);
  return RunToEnd({options_.gvhost, "echomail", "send", "--dir", node.Tacboard()},
                  node.dir + "/round.out", kRoundWait) &&
         Toss(leaf);
}

bool EchoNetwork::Toss(int n) {
  const EchoNode& node = nodes_.at(n);
  return RunToEnd({"/bin/sh", node.dir + "/round.sh"}, node.dir + "/round.out", kRoundWait);
}

int EchoNetwork::Rounds(int n) const {
  const std::string rounds = ReadText(nodes_.at(n).dir + "/rounds");
  return static_cast<int>(std::count(rounds.begin(), rounds.end(), '\n'));
}

bool EchoNetwork::WaitUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool EchoNetwork::WaitForRounds(int node, int rounds, std::chrono::milliseconds timeout) const {
  return WaitUntil([&] { return Rounds(node) >= rounds; }, timeout);
}

std::vector<std::string> EchoNetwork::SeenPackets() const {
  std::vector<std::string> packets;
  for (const auto& [n, node] : nodes_) {
    for (const auto& entry : fs::directory_iterator(node.Seen())) {
      packets.push_back(entry.path().string());
    }
  }
  std::sort(packets.begin(), packets.end());
  return packets;
}

std::vector<std::string> EchoNetwork::PointQueueFiles(int n) const {
  std::vector<std::string> names;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(nodes_.at(n).PointQueue(), missing)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string EchoNetwork::Logs() const {
  std::string logs;
  for (const auto& [n, node] : nodes_) {
    for (const char* name : {"binkd.log", "crashmail.log", "round.out"}) {
      logs += "==== " + node.Address() + " " + name + "\n" + ReadText(node.dir + "/" + name);
    }
  }
  return logs;
}

}  // namespace tac::e2e
