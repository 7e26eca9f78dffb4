// gvhost: a stand-in for the Gavelin host BBS. It keeps the user index, writes the door
// information file and callers.tmp, runs a logon (local, or a remote caller on a pty
// linked as COMn), and bridges a modern BBS's stdio door to the door. Each command lives
// in a file of its own under commands/.
#include <iostream>
#include <string>
#include <vector>

#include "console/info_request.h"
#include "host/commands/commands.h"
#include "host/host_error.h"
#include "host/logs/sysop_log.h"
#include "records/failure.h"

namespace tac::host {
namespace {

int Main(int argc, char** argv) {
  if (AnswerInfoRequest(argc, argv, "gvhost", UsageText())) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << UsageText();
    return 2;
  }
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      std::cout << UsageText();
      return 0;
    }
  }
  std::string command = args[0];
  CommandArgs rest(args.begin() + 1, args.end());
  if (command == "help") {
    std::cout << UsageText();
    return 0;
  }
  for (const Command& known : Commands()) {
    if (known.Name == command) return RunCommand(known, std::move(rest));
  }
  throw HostError("unknown command " + command + " (try gvhost --help)");
}

}  // namespace
}  // namespace tac::host

int main(int argc, char** argv) {
  try {
    return tac::host::Main(argc, argv);
  } catch (const tac::host::HostError& error) {
    tac::host::LogError(error.what());
    return 2;
  } catch (const tac::Failure& failure) {
    tac::host::LogError(std::string(failure.what()) + " (error " + std::to_string(failure.code()) +
                        ")");
    return 1;
  } catch (const std::exception& error) {
    tac::host::LogError(error.what());
    return 1;
  }
}
