// gvhost --help: the forms of each command come from its entry; the options several
// commands share are told once, below them.
#include <sstream>

#include "host/commands/commands.h"

namespace tac::host {
namespace {

constexpr std::string_view kIntroduction =
    R"(gvhost: a stand-in for the Gavelin host BBS, for Tacboard: keeps its user index,
writes its door files and runs a logon, a Linux BBS's door or a small telnet server.

Usage:
)";

constexpr std::string_view kSharedOptions = R"(
Options for doorinfo and logon:
  --name NAME        the caller's name (logon: default the index's first user)
  --level N          security level (default 10)
  --minutes N        minutes left (default 60)
  --port N           serial port number (doorinfo only, default 1; a logon writes the
                     configuration's port, or 0 for a local logon)
  --ansi, --no-ansi  whether the caller's terminal takes ANSI (default ANSI)
  --local            mark the session local (doorinfo, callers)
  --hardware-flow    ask for RTS/CTS flow control
  --node N           node number (default 1)

Options for a remote caller (logon --remote, door, telnet):
  --export-html FILE, --export-json FILE
                     (door, telnet) keep FILE holding the message's web page or its
                     JSON, rewritten after each call that changed the message
  --charset auto|cp437|utf8
                     the caller's terminal shows UTF-8 (the door's CP437 characters are
                     translated both ways) or CP437 bytes as they are; auto asks the
                     terminal at the start of the call (a UTF-8 character and a cursor
                     position request; CP437 when no answer comes in half a second).
                     --utf8 and --cp437 are short for the two. Default: auto for door
                     and telnet; logon --remote translates when this terminal's locale
                     is UTF-8.

Common options:
  --dir DIR          the Tacboard directory with gvtacbrd.cfg (default .)
  --bin DIR          where tacshowr and gvtacbrd are (default: gvhost's own directory)
  -h, --help         this text
  --version          gvhost and its version

Manual: man gvhost
)";

// Each line of `text` after `indent`.
void PutLines(std::ostream& out, std::string_view text, size_t indent) {
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    out << std::string(indent, ' ') << line << "\n";
  }
}

// The forms of `command` and of its sub-commands, `path` the words before its name.
void PutUsages(std::ostream& out, const Command& command, const std::string& path) {
  const std::string name = path + std::string(command.Name);
  for (const Usage& usage : command.Usages) {
    const std::string lead = "  gvhost " + name + " ";
    const size_t firstBreak = usage.Synopsis.find('\n');
    out << lead << usage.Synopsis.substr(0, firstBreak) << "\n";
    if (firstBreak != std::string_view::npos) {
      PutLines(out, usage.Synopsis.substr(firstBreak + 1), lead.size());
    }
    PutLines(out, usage.Description, 6);
  }
  for (const Command& sub : command.SubCommands) PutUsages(out, sub, name + " ");
}

}  // namespace

const std::string& UsageText() {
  static const std::string text = [] {
    std::ostringstream out;
    out << kIntroduction;
    for (const Command& command : Commands()) PutUsages(out, command, "");
    out << kSharedOptions;
    return out.str();
  }();
  return text;
}

}  // namespace tac::host
