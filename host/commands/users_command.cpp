#include <iostream>

#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/files/user_index_file.h"
#include "host/host_error.h"
#include "records/byte_fields.h"

namespace tac::host {
namespace {

int Add(const Arguments& args) {
  const std::string path = UserIndexPath(Directory(args));
  const std::vector<std::string> names = args.Rest();
  if (names.empty()) throw HostError("users add needs at least one name");
  std::vector<int> numbers = AddUsers(path, names);
  // Each name as its record holds it: without the blanks around it.
  for (size_t i = 0; i < numbers.size(); ++i) {
    std::cout << numbers[i] << "  " << TrimLeadingBlanks(TrimTrailingBlanks(names[i])) << "\n";
  }
  return 0;
}

int List(const Arguments& args) {
  const std::string path = UserIndexPath(Directory(args));
  if (!args.Rest().empty()) throw HostError("users list takes no names");
  // Streamed: memory stays the same whatever the index's size.
  const size_t trailing = ForEachUser(
      path, [](const UserEntry& user) { std::cout << user.Number << "  " << user.Name << "\n"; });
  if (trailing != 0) {
    std::cerr << "gvhost: " << path << " ends in a partial record of " << trailing << " bytes\n";
  }
  return 0;
}

constexpr OptionList kOptions[] = {kDirOption};

constexpr Usage kAddUsage[] = {{"[--dir DIR] [--] NAME...",
                                "Append users to DIR/GVUSERS.PTR (31-byte records; record n is "
                                "user n).\nNames that begin with - go after --."}};
constexpr Usage kListUsage[] = {{"[--dir DIR]", "Print every user's number and name."}};

constexpr Command kSubCommands[] = {
    {.Name = "add", .Usages = kAddUsage, .Options = kOptions, .Run = Add},
    {.Name = "list", .Usages = kListUsage, .Options = kOptions, .Run = List},
};

}  // namespace

constinit const Command kUsersCommand = {.Name = "users", .SubCommands = kSubCommands};

}  // namespace tac::host
