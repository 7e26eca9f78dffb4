#include <iostream>

#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/host_error.h"
#include "host/user_index_file.h"

namespace tac::host {

int UsersCommand(CommandArgs argv) {
  if (argv.empty()) throw HostError("users needs add or list");
  std::string action = argv[0];
  Arguments args(std::vector<std::string>(argv.begin() + 1, argv.end()));
  std::string path = UserIndexPath(Directory(args));
  std::vector<std::string> names = args.Rest();
  if (action == "add") {
    if (names.empty()) throw HostError("users add needs at least one name");
    std::vector<int> numbers = AddUsers(path, names);
    UserIndexContents contents = ReadUserIndex(path);
    for (int number : numbers) {
      std::cout << number << "  " << contents.Users[static_cast<size_t>(number - 1)].Name << "\n";
    }
    return 0;
  }
  if (action == "list") {
    if (!names.empty()) throw HostError("users list takes no names");
    UserIndexContents contents = ReadUserIndex(path);
    for (const UserEntry& user : contents.Users)
      std::cout << user.Number << "  " << user.Name << "\n";
    if (contents.TrailingBytes != 0) {
      std::cerr << "gvhost: " << path << " ends in a partial record of " << contents.TrailingBytes
                << " bytes\n";
    }
    return 0;
  }
  throw HostError("users needs add or list, not " + action);
}

}  // namespace tac::host
