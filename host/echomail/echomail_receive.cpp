#include "host/echomail/echomail_receive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "board/change_source.h"
#include "ftn/echo_message.h"
#include "ftn/packet.h"
#include "host/echomail/flow_file.h"
#include "host/echomail/point_outbound.h"
#include "host/files/board_paths.h"
#include "host/logs/sysop_log.h"
#include "records/failure.h"
#include "records/file_lock.h"
#include "records/whole_file.h"

namespace tac::host {
namespace {

// A flood of bad packets is told a line each up to here, then counted.
constexpr size_t kMostRefusalsLogged = 32;

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameWithoutCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// The area a packed message's first line names ("AREA:TACBOARD"); empty for netmail.
std::string_view AreaOf(std::string_view text) {
  const std::string_view first = text.substr(0, text.find('\r'));
  if (!first.starts_with("AREA:")) return {};
  std::string_view area = first.substr(5);
  while (!area.empty() && area.front() == ' ') area.remove_prefix(1);
  while (!area.empty() && area.back() == ' ') area.remove_suffix(1);
  return area;
}

std::string Printable(std::string_view text) {
  std::string shown(text.substr(0, 60));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
  return shown;
}

std::string Serial(uint32_t serial) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", serial);
  return text;
}

std::string MessageName(const board::MessageKey& key) {
  return "MSGID " + ftn::FormatFtnAddress(key.origin) + " " + Serial(key.serial);
}

// A file changed this recently may be a packet its tosser is still writing: one that does
// not read is only kept aside once it has been left alone this long.
constexpr std::time_t kSettledPacket = 60;

bool StillBeingWritten(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && std::time(nullptr) - st.st_mtime < kSettledPacket;
}

enum class PacketRead {
  kTaken,    // read whole; its messages considered: delete it after
  kBad,      // a plain file that is no packet for this point: kept aside as .bad
  kRefused,  // a link, a FIFO, too large to read: left where it is
  kGone,     // nothing there (taken already)
  kLater,    // it could not be read now: left for the next pass
};

// What becomes of a file once the board has the message.
struct Afterwards {
  std::string where;  // a name in the point's directory, or a path a flow file names
  bool inPointDirectory = false;
  AfterSending after = AfterSending::kDelete;
  bool bad = false;
};

class Pass {
 public:
  Pass(const EchomailSettings& settings, const ConfigRecord& config, std::time_t now,
       PointOutbound& outbound)
      : settings_(settings), config_(config), now_(now), outbound_(outbound) {}

  void TakePackets(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const PacketRead read = ReadPacket(outbound_.InPointDirectory(name));
      if (read == PacketRead::kTaken || read == PacketRead::kBad) {
        afterwards_.push_back({name, true, AfterSending::kDelete, read == PacketRead::kBad});
      }
    }
  }

  void TakeFlowFile(const std::string& name) {
    const TreeFile flow = outbound_.InPointDirectory(name);
    std::string why;
    FileDescriptor fd = OpenTreeFile(flow, &why);
    if (!fd.valid()) {
      Refuse(flow.shown, why);
      return;
    }
    std::string text;
    try {
      text = ReadBytesAt(fd.get(), 0, kLargestFlowFile + 1, flow.shown);
    } catch (const Failure& failure) {
      LogWarning(std::string("echomail: ") + failure.what() + "; it is read next time");
      return;
    }
    if (text.size() > kLargestFlowFile) {
      Refuse(flow.shown, "is larger than " + std::to_string(kLargestFlowFile) + " bytes");
      return;
    }
    bool handled = true;
    for (const FlowLine& line : ParseFlowFile(text)) {
      if (line.after == AfterSending::kSkip) continue;
      const std::string where = flow.shown + " line " + std::to_string(line.number);
      if (line.tooLong) {
        Refuse(where, "is longer than " + std::to_string(kLongestFlowLine) + " bytes");
        continue;
      }
      std::optional<TreeFile> file = outbound_.Find(line.path, &why);
      if (!file) {
        Refuse(where + " (" + Printable(line.path) + ")", why);
        continue;
      }
      switch (ReadPacket(*file)) {
        case PacketRead::kTaken:
          afterwards_.push_back({line.path, false, line.after, false});
          break;
        case PacketRead::kBad:
          if (line.after == AfterSending::kDelete) {
            afterwards_.push_back({line.path, false, line.after, true});
          }
          break;
        case PacketRead::kLater:
          handled = false;
          break;
        case PacketRead::kRefused:
        case PacketRead::kGone:
          break;
      }
    }
    if (handled) afterwards_.push_back({name, true, AfterSending::kDelete, false});
  }

  // What was taken deleted, cut or kept aside as the flow files say, once the board has
  // the message. A file that cannot be is told; the next pass finds it gone or takes it
  // again (the board ignores a message it has).
  void Finish() {
    for (const Afterwards& file : afterwards_) {
      std::string why;
      std::optional<TreeFile> found = file.inPointDirectory
                                          ? std::optional(outbound_.InPointDirectory(file.where))
                                          : outbound_.Find(file.where, &why);
      if (!found) continue;
      const int dir = found->directory.get();
      const char* name = found->name.c_str();
      if (file.bad) {
        const std::string aside = found->name + ".bad";
        if (renameat2(dir, name, dir, aside.c_str(), RENAME_NOREPLACE) != 0) {
          LogWarning("echomail: cannot keep " + found->shown + " aside as .bad");
        }
      } else if (file.after == AfterSending::kDelete) {
        if (unlinkat(dir, name, 0) != 0 && errno != ENOENT) {
          LogWarning("echomail: cannot delete " + found->shown);
        }
      } else if (file.after == AfterSending::kTruncate) {
        std::string unused;
        FileDescriptor fd(openat(dir, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            ftruncate(fd.get(), 0) != 0) {
          LogWarning("echomail: cannot cut " + found->shown + " to nothing");
        }
      }
    }
  }

  ReceiveOutcome& outcome() { return outcome_; }

 private:
  void Refuse(const std::string& what, const std::string& why) {
    ++outcome_.refused;
    if (outcome_.refused <= kMostRefusalsLogged) {
      LogWarning("echomail: refused " + what + ": " + why);
    } else if (outcome_.refused == kMostRefusalsLogged + 1) {
      LogWarning("echomail: more refused; the count follows at the end of the pass");
    }
  }

  PacketRead ReadPacket(const TreeFile& file) {
    std::string why;
    FileDescriptor fd = OpenTreeFile(file, &why);
    if (!fd.valid()) {
      if (why == "does not exist") return PacketRead::kGone;
      Refuse(file.shown, why);
      return PacketRead::kRefused;
    }
    std::string bytes;
    try {
      bytes = ReadBytesAt(fd.get(), 0, ftn::kLargestPacket + 1, file.shown);
    } catch (const Failure& failure) {
      LogWarning(std::string("echomail: ") + failure.what() + "; it is read next time");
      return PacketRead::kLater;
    }
    if (bytes.size() > ftn::kLargestPacket) {
      Refuse(file.shown, "is larger than a packet may be");
      return PacketRead::kBad;
    }
    const std::optional<ftn::Packet> packet = ftn::DecodePacket(bytes, &why);
    if (!packet) {
      if (StillBeingWritten(fd.get())) {
        LogInfo("echomail: " + file.shown + " does not read as a packet yet (" + why +
                "): it may still be being written, and is read next time");
        return PacketRead::kLater;
      }
      Refuse(file.shown, "is no packet: " + why);
      return PacketRead::kBad;
    }
    const ftn::PacketHeader& header = packet->header;
    if (header.from != settings_.boss || header.to != settings_.address) {
      Refuse(file.shown, "is a packet from " + ftn::FormatFtnAddress(header.from) + " to " +
                             ftn::FormatFtnAddress(header.to) + ", not from " +
                             ftn::FormatFtnAddress(settings_.boss) + " to this point");
      return PacketRead::kBad;
    }
    if (!settings_.password.empty() && !SameWithoutCase(header.password, settings_.password)) {
      Refuse(file.shown, "has the wrong password");
      return PacketRead::kBad;
    }
    ++outcome_.packets;
    for (const ftn::PackedMessage& packed : packet->messages) Consider(packed, file.shown);
    return PacketRead::kTaken;
  }

  void Consider(const ftn::PackedMessage& packed, const std::string& shown) {
    ++outcome_.messages;
    const std::string where = "a message in " + shown;
    const std::string_view area = AreaOf(packed.text);
    if (!SameWithoutCase(area, settings_.area)) {
      Refuse(where, area.empty()
                        ? std::string("it is no echomail")
                        : "it is of the area " + Printable(area) + ", not " + settings_.area);
      return;
    }
    std::string why;
    const std::optional<ftn::EchoMessage> echo = ftn::DecodeEchoMessage(packed, &why);
    if (!echo) {
      Refuse(where, why);
      return;
    }
    if (echo->origin == settings_.address) return;  // this BBS's own save, come back
    board::NetworkMessage message;
    message.key = {echo->utcTime, echo->origin, echo->serial};
    message.bbsName = echo->bbsName;
    message.author = echo->anonymous ? std::string() : echo->author;
    message.nameShown = !echo->anonymous;
    message.lines = echo->lines;
    const std::string refusal = board::NetworkRefusal(message, config_, now_);
    if (!refusal.empty()) {
      Refuse(where + " (" + MessageName(message.key) + ")", refusal);
      return;
    }
    if (!outcome_.best || message.key > outcome_.best->key) outcome_.best = std::move(message);
  }

  const EchomailSettings& settings_;
  const ConfigRecord& config_;
  std::time_t now_;
  PointOutbound& outbound_;
  ReceiveOutcome outcome_;
  std::vector<Afterwards> afterwards_;
};

std::string_view OutcomeText(board::TakeInOutcome outcome) {
  switch (outcome) {
    case board::TakeInOutcome::kStands:
      return "it is the message now";
    case board::TakeInOutcome::kOlder:
      return "the message here stands higher: nothing changed";
    case board::TakeInOutcome::kAlreadyTaken:
      return "it was taken in before: nothing changed";
    case board::TakeInOutcome::kRefused:
      return "the board refused it";
  }
  return "";
}

ReceiveOutcome NothingDone(std::string note, bool busy = false) {
  ReceiveOutcome outcome;
  outcome.busy = busy;
  outcome.note = std::move(note);
  return outcome;
}

}  // namespace

ReceiveOutcome TakeInQueued(const EchomailSettings& settings, std::time_t now) {
  if (!settings.receive) {
    return NothingDone("taking in is off in gvtacbrd.ftn (receive = no)");
  }
  const FileLock lock(kReceiveLockName);
  const ConfigRecord config = ReadBoardConfig(".");
  PointOutbound outbound(SettingsPath(".", settings.outbound), settings.address);
  if (!outbound.exists()) {
    return NothingDone("nothing is queued (" + outbound.pointPath() + " is not there)");
  }
  if (!outbound.TakeBusyFlag()) {
    LogInfo("echomail: " + outbound.pointPath() + " is busy (another program holds " +
            PointFileStem(settings.address) + ".bsy): taken next time");
    return NothingDone("another program holds the busy flag", true);
  }
  const QueuedFiles queued = outbound.List();
  Pass pass(settings, config, now, outbound);
  pass.TakePackets(queued.packets);
  for (const std::string& flow : queued.flowFiles) pass.TakeFlowFile(flow);
  ReceiveOutcome& outcome = pass.outcome();
  if (outcome.best) {
    board::SetChangeSource({"gvhost", std::nullopt, "echomail"});
    outcome.takenIn = board::TakeInNetworkMessage(*outcome.best, settings.address, now);
  }
  pass.Finish();
  outbound.DropBusyFlag();
  if (queued.packets.empty() && queued.flowFiles.empty()) return std::move(outcome);
  std::string summary = "echomail: " + std::to_string(outcome.packets) + " packets taken from " +
                        outbound.pointPath() + ", " + std::to_string(outcome.messages) +
                        " messages, " + std::to_string(outcome.refused) + " refused";
  if (outcome.best && outcome.takenIn) {
    summary += "; the highest, " + MessageName(outcome.best->key) + ": " +
               std::string(OutcomeText(outcome.takenIn->outcome));
    if (!outcome.takenIn->refused.empty()) summary += " (" + outcome.takenIn->refused + ")";
  }
  LogInfo(summary);
  return std::move(outcome);
}

}  // namespace tac::host
