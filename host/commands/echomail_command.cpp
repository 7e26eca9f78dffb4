// gvhost echomail: the message shared with other BBSes over the sysop's FTN node, as a
// point of it (see host/echomail/): check the settings, send the new saves, take in what
// the tosser queued.
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>

#include "ftn/ftn_address.h"
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/echomail/echomail_receive.h"
#include "host/echomail/echomail_send.h"
#include "host/echomail/echomail_settings.h"
#include "host/echomail/point_outbound.h"
#include "host/host_error.h"
#include "host/logs/sysop_log.h"
#include "records/cp437_text.h"

namespace tac::host {
namespace {

// The settings of the Tacboard directory of `args`, which becomes the current one for the
// board; nothing when it has none, which leaves the board as it is. Settings with a
// problem stop the command.
std::optional<EchomailSettings> SettingsOrNothing(const Arguments& args, const std::string& what) {
  std::filesystem::current_path(Directory(args));
  if (!args.Rest().empty()) throw HostError("echomail " + what + " takes no file names");
  std::optional<ParsedEchomailSettings> parsed = ReadEchomailSettings(".");
  if (!parsed) {
    LogInfo(std::string("echomail ") + what + ": no " + kEchomailSettingsName +
            " here, so the message is not shared: nothing to do");
    return std::nullopt;
  }
  if (!parsed->settings) {
    throw HostError(std::string(kEchomailSettingsName) + ": " + parsed->problems.front() +
                    " (gvhost echomail check tells all)");
  }
  return parsed->settings;
}

int Check(const Arguments& args) {
  const std::string dir = Directory(args);
  if (!args.Rest().empty()) throw HostError("echomail check takes no file names");
  std::optional<ParsedEchomailSettings> parsed = ReadEchomailSettings(dir);
  if (!parsed) {
    std::cout << "there is no " << kEchomailSettingsName << " in " << dir
              << ": the message is not shared with other BBSes\n";
    return 1;
  }
  std::cout << kEchomailSettingsName << " in " << dir << ":\n";
  std::vector<std::string> problems = parsed->problems;
  if (const std::optional<EchomailSettings>& s = parsed->settings) {
    std::cout << "  this BBS is " << ftn::FormatFtnAddress(s->address) << ", a point of the node "
              << ftn::FormatFtnAddress(s->boss) << "\n"
              << "  its packets carry "
              << (s->password.empty() ? std::string("no password")
                                      : "a password of " + std::to_string(s->password.size()) +
                                            (s->password.size() == 1 ? " byte" : " bytes"))
              << "\n"
              << "  the echo area is " << s->area << "\n"
              << "  the origin line names "
              << (s->bbsName.empty() ? std::string("the BBS of the set-up")
                                     : "\"" + Cp437GlyphsToUtf8(s->bbsName) + "\"")
              << "\n";
    const std::pair<const char*, const std::string*> directories[] = {{"inbound", &s->inbound},
                                                                      {"outbound", &s->outbound}};
    for (const auto& [name, configured] : directories) {
      const std::string path = SettingsPath(dir, *configured);
      const std::string problem = DirectoryProblem(path);
      if (!problem.empty()) {
        problems.push_back(std::string(name) + " " + path + " " + problem);
        continue;
      }
      std::cout << "  the " << name << " " << path << " is a writable directory\n";
    }
    std::cout << "  the tosser queues the point's mail in " << SettingsPath(dir, s->outbound) << "/"
              << PointDirectoryName(s->boss) << "/" << PointFileStem(s->address)
              << ".?lo and .?ut\n"
              << "  sending is " << (s->send ? "on" : "off") << ", taking in is "
              << (s->receive ? "on" : "off") << "\n";
  }
  if (problems.empty()) {
    std::cout << "the settings are good\n";
    return 0;
  }
  for (const std::string& problem : problems) std::cout << "  problem: " << problem << "\n";
  std::cout << "the settings are not good: " << problems.size()
            << (problems.size() == 1 ? " problem" : " problems") << "\n";
  return 1;
}

int Send(const Arguments& args) {
  const std::optional<EchomailSettings> settings = SettingsOrNothing(args, "send");
  if (!settings) return 0;
  const SendOutcome outcome = SendNewSaves(*settings, std::time(nullptr));
  if (!outcome.note.empty()) LogInfo("echomail send: " + outcome.note);
  std::cout << outcome.sent << (outcome.sent == 1 ? " message" : " messages") << " sent\n";
  return 0;
}

int Receive(const Arguments& args) {
  const std::optional<EchomailSettings> settings = SettingsOrNothing(args, "receive");
  if (!settings) return 0;
  const ReceiveOutcome outcome = TakeInQueued(*settings, std::time(nullptr));
  if (!outcome.note.empty()) LogInfo("echomail receive: " + outcome.note);
  std::cout << outcome.packets << (outcome.packets == 1 ? " packet" : " packets") << " taken, "
            << outcome.refused << " refused";
  if (outcome.takenIn && outcome.takenIn->outcome == board::TakeInOutcome::kStands) {
    std::cout << "; the message from " << Cp437GlyphsToUtf8(outcome.best->bbsName) << " stands now";
  }
  std::cout << "\n";
  return 0;
}

constexpr OptionList kDirOnly[] = {kDirOption};

constexpr Usage kCheckUsage[] = {
    {"[--dir DIR]",
     "Read DIR/gvtacbrd.ftn, the settings for sharing the message over echomail,\nand say "
     "what they set up and what is wrong; exit status 1 when anything is."}};
constexpr Usage kSendUsage[] = {
    {"[--dir DIR]",
     "Send each save callers made since the last pass, one packet each, into the\ntosser's "
     "inbound (run by tacboard-echomail.path at every save)."}};
constexpr Usage kReceiveUsage[] = {
    {"[--dir DIR]",
     "Take what the tosser queued for the point in the BSO outbound, under its\nbusy flag, "
     "and give the message that stands highest to the board."}};

constexpr Command kSubCommands[] = {
    {.Name = "check", .Usages = kCheckUsage, .Options = kDirOnly, .Run = Check},
    {.Name = "send", .Usages = kSendUsage, .Options = kDirOnly, .Run = Send},
    {.Name = "receive", .Usages = kReceiveUsage, .Options = kDirOnly, .Run = Receive},
};

}  // namespace

constinit const Command kEchomailCommand = {.Name = "echomail", .SubCommands = kSubCommands};

}  // namespace tac::host
