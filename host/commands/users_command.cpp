#include <iostream>

#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/host_error.h"
#include "host/user_index_file.h"
#include "records/byte_fields.h"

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
    // Each name as its record holds it: without the blanks around it.
    for (size_t i = 0; i < numbers.size(); ++i) {
      std::cout << numbers[i] << "  " << TrimLeadingBlanks(TrimTrailingBlanks(names[i])) << "\n";
    }
    return 0;
  }
  if (action == "list") {
    if (!names.empty()) throw HostError("users list takes no names");
    // Streamed: memory stays the same whatever the index's size.
    const size_t trailing = ForEachUser(
        path, [](const UserEntry& user) { std::cout << user.Number << "  " << user.Name << "\n"; });
    if (trailing != 0) {
      std::cerr << "gvhost: " << path << " ends in a partial record of " << trailing << " bytes\n";
    }
    return 0;
  }
  throw HostError("users needs add or list, not " + action);
}

}  // namespace tac::host
