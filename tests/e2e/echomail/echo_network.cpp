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

// `text` with each "{name}" of `fields` replaced by its value.
std::string Fill(std::string text, const std::map<std::string, std::string>& fields) {
  for (const auto& [name, value] : fields) {
    for (size_t at = text.find(name); at != std::string::npos;
         at = text.find(name, at + value.size())) {
      text.replace(at, name.size(), value);
    }
  }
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
  const bool hub = node.node == kHub;
  const std::string& d = node.dir;
  for (const std::string& dir : {d, node.Inbound(), node.Outbound(), node.Seen(), d + "/unsecure",
                                 d + "/partial", d + "/tmp", d + "/bad"}) {
    fs::create_directories(dir);
  }
  // The links this node has (the hub: both leaves; a leaf: the hub), each with the
  // leaf's password for sessions and packets alike; a leaf's point too, in crashmail.
  std::string binkdNodes;
  std::string crashNodes;
  std::string exports = "EXPORT";
  for (int link : hub ? Leaves() : std::vector<int>{kHub}) {
    const EchoNode& other = nodes_.at(link);
    const std::string password = hub ? other.LinkPassword() : node.LinkPassword();
    binkdNodes += "node " + other.Address() + "@fidonet 127.0.0.1:" + std::to_string(other.port) +
                  " " + password + "\n";
    crashNodes += "NODE " + other.Address() + ".0 \"\" \"" + password + "\"\n";
    exports += " " + other.Address() + ".0";
  }
  if (!hub) {
    crashNodes += "NODE " + node.PointAddress() + " \"\" \"" + node.PointPassword() + "\"\n";
    exports += " " + node.PointAddress();
  }
  const std::map<std::string, std::string> fields = {
      {"{dir}", d},
      {"{inbound}", node.Inbound()},
      {"{outbound}", node.Outbound()},
      {"{queue}", node.PointQueue()},
      {"{seen}", node.Seen()},
      {"{address}", node.Address()},
      {"{point}", node.PointAddress()},
      {"{pointPassword}", node.PointPassword()},
      {"{bbs}", node.BbsName()},
      {"{tacboard}", node.Tacboard()},
      {"{port}", std::to_string(node.port)},
      {"{zone}", std::to_string(kZone)},
      {"{binkd}", Binkd()},
      {"{crashmail}", Crashmail()},
      {"{binkdNodes}", binkdNodes},
      {"{crashNodes}", crashNodes},
      {"{exports}", exports},
  };
  WriteText(node.BinkdConfig(), Fill(R"(log {dir}/binkd.log
loglevel 4
conlog 0
domain fidonet {outbound} {zone}
address {address}@fidonet
sysname "Node {address}"
location "Loopback"
sysop "Test Sysop"
nodeinfo 115200,TCP,BINKP
iport {port}
bindaddr 127.0.0.1
pid-file {dir}/binkd.pid
inbound {inbound}
inbound-nonsecure {dir}/unsecure
temp-inbound {dir}/partial
rescan-delay 1
call-delay 1
exec "/bin/sh {dir}/round.sh" *.pkt
{binkdNodes})",
                                     fields));
  WriteText(node.CrashmailConfig(), Fill(R"(SYSOP "Test Sysop"
LOGFILE "{dir}/crashmail.log"
LOGLEVEL 4
DUPEFILE "{dir}/crashmail.dupes" 200
DUPEMODE KILL
LOOPMODE LOG
MAXPKTSIZE 50
MAXBUNDLESIZE 100
DEFAULTZONE {zone}
INBOUND "{inbound}"
OUTBOUND "{outbound}"
TEMPDIR "{dir}/tmp"
CREATEPKTDIR "{dir}/tmp"
PACKETDIR "{outbound}"
STATSFILE "{dir}/crashmail.stats"
BEFORETOSS "/bin/sh {dir}/keep.sh %f"
CHECKSEENBY
CHECKPKTDEST
IMPORTSEENBY
AKA {address}.0
DOMAIN "fidonet"
{crashNodes}AREA "BAD" {address}.0 MSG "{dir}/bad"
AREA "TACBOARD" {address}.0
{exports}
)",
                                         fields));
  // A copy of a packet under a name no other copy has.
  WriteText(d + "/keep.sh",
            Fill("cp \"$1\" \"{seen}/$(date +%s%N)-$$-$(basename \"$1\")\"\n", fields));
  // One round after packets came in, as binkd's exec line runs it: the toss, a copy of
  // what waits for the point, the point's take-in, then the next hop called. One toss at
  // a time under a lock that wakes the next at once: crashmail, finding its settings in
  // use, would wait 10 s before it looks again. The call is made without the lock, as
  // the packets it brings start a round of their own.
  const std::string takeIn =
      hub || options_.gvhost.empty() ? "" : options_.gvhost + " echomail receive --dir {tacboard}";
  const std::string poll = options_.pollAfterToss ? "{binkd} -pq {dir}/binkd.cfg" : "";
  // A node in a session when the toss would queue for it is busy: crashmail keeps the
  // packet back (a .newpkt in its own directory) and adds it at its next run, so the
  // round tosses again, a second later, until nothing is kept back (at most ten times).
  WriteText(d + "/round.sh", Fill(R"(cd {dir}
for try in 1 2 3 4 5 6 7 8 9 10; do
  (
    flock 9
    {crashmail} SETTINGS {dir}/crashmail.prefs TOSS >>round.out 2>&1
    for f in {outbound}/*.pkt {queue}/*.?ut; do
      [ -f "$f" ] && /bin/sh keep.sh "$f"
    done
)" + (takeIn.empty() ? "" : "    " + takeIn + " >>round.out 2>&1\n") +
                                      R"(  ) 9>>round.lock
  ls {dir}/tmp/*.newpkt >/dev/null 2>&1 || break
  sleep 1
done
)" + (poll.empty() ? "" : poll + " >>round.out 2>&1\n") +
                                      "echo ended >>rounds\n",
                                  fields));
  if (hub) return;
  fs::create_directories(node.Tacboard());
  WriteText(node.Tacboard() + "/gvtacbrd.ftn", Fill(R"(# This BBS, a point of its node
address = {point}
boss = {address}
password = {pointPassword}
area = TACBOARD
bbs_name = {bbs}
inbound = {inbound}
outbound = {outbound}
send = yes
receive = yes
)",
                                                    fields));
  fs::permissions(node.Tacboard() + "/gvtacbrd.ftn",
                  fs::perms::owner_read | fs::perms::owner_write);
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
