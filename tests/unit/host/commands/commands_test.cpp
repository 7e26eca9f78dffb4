// gvhost's command entries: the shared parser reads a command's arguments by the options
// its entry lists, sub-commands are found in their table, and --help and the parser
// agree on every option.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/host_error.h"

namespace tac::host {
namespace {

constexpr Option kTestOptions[] = {{"--dir", OptionKind::kValue}, {"--local"}};
constexpr OptionList kTestLists[] = {kTestOptions};

struct ParseCase {
  const char* what;
  std::vector<std::string> args;
  std::optional<std::string> dir;  // --dir's value
  bool local;
  std::vector<std::string> rest;
  std::string error;  // of Value("--dir") or Rest(), when one is expected
};

TEST(CommandLine, ReadsTheOptionsItsEntryListsAndRefusesEveryOther) {
  const std::vector<ParseCase> cases = {
      {"options and operands in any order",
       {"a", "--local", "--dir", "d", "b"},
       "d",
       true,
       {"a", "b"},
       ""},
      {"a value after =", {"--dir=d"}, "d", false, {}, ""},
      {"an empty value after =", {"--dir="}, "", false, {}, ""},
      {"a value that looks like an option", {"--dir", "--local"}, "--local", false, {}, ""},
      {"nothing is an option after --",
       {"--", "--local", "-x"},
       std::nullopt,
       false,
       {"--local", "-x"},
       ""},
      {"a lone - is an operand", {"-"}, std::nullopt, false, {"-"}, ""},
      {"an option the entry lacks",
       {"--bogus", "a"},
       std::nullopt,
       false,
       {},
       "unknown option --bogus (a name that begins with - goes after --)"},
      {"a name that begins with -",
       {"-=Raven=-"},
       std::nullopt,
       false,
       {},
       "unknown option -=Raven=- (a name that begins with - goes after --)"},
      {"a flag with a value",
       {"--local=yes"},
       std::nullopt,
       false,
       {},
       "unknown option --local=yes (a name that begins with - goes after --)"},
      {"an option given twice",
       {"--dir", "a", "--dir", "b"},
       "a",
       false,
       {},
       "unknown option --dir (a name that begins with - goes after --)"},
      {"a flag given twice",
       {"--local", "--local"},
       std::nullopt,
       true,
       {},
       "unknown option --local (a name that begins with - goes after --)"},
      {"a value missing at the end",
       {"a", "--dir"},
       std::nullopt,
       false,
       {},
       "--dir needs a value"},
      {"a value missing before --",
       {"--dir", "--", "a"},
       std::nullopt,
       false,
       {},
       "--dir needs a value"},
  };
  for (const ParseCase& c : cases) {
    const Arguments args(c.args, kTestLists);
    std::string error;
    try {
      EXPECT_EQ(args.Flag("--local"), c.local) << c.what;
      EXPECT_EQ(args.Value("--dir"), c.dir) << c.what;
      EXPECT_EQ(args.Rest(), c.rest) << c.what;
    } catch (const HostError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(CommandLine, ACommandAsksOnlyForOptionsItsEntryLists) {
  const Arguments args({"--dir", "d", "--name", "Ann"}, kTestLists);
  EXPECT_THROW(args.Value("--name"), std::logic_error);
  EXPECT_THROW(args.Flag("--dir"), std::logic_error);  // an option with a value, not a flag
  EXPECT_THROW(args.Value("--local"), std::logic_error);
  EXPECT_EQ(args.Value("--dir"), "d");
}

TEST(CommandLine, NumbersAreWholeAndInRange) {
  static constexpr Option kLevel[] = {{"--level", OptionKind::kValue}};
  static constexpr OptionList kLevelList[] = {kLevel};
  EXPECT_EQ(Arguments({"--level", "-32768"}, kLevelList).Number("--level", 10), -32768);
  EXPECT_EQ(Arguments({}, kLevelList).Number("--level", 10), 10);
  for (const char* bad : {"", "12x", "32768", "abc"}) {
    try {
      Arguments({"--level", bad}, kLevelList).Number("--level", 10);
      ADD_FAILURE() << bad;
    } catch (const HostError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("--level needs a whole number from -32768 to "
                                                   "32767, not \"") +
                                           bad + "\"");
    }
  }
}

const Command& Find(std::span<const Command> commands, std::string_view name) {
  for (const Command& command : commands) {
    if (command.Name == name) return command;
  }
  throw std::logic_error("no command " + std::string(name));
}

std::string RunError(const Command& command, CommandArgs args) {
  try {
    RunCommand(command, std::move(args));
  } catch (const HostError& e) {
    return e.what();
  }
  return "";
}

TEST(CommandTable, SubCommandsAreNamedFromTheirTable) {
  const Command& message = Find(Commands(), "message");
  EXPECT_EQ(RunError(message, {}), "message needs show, history, remove, restore or revive");
  EXPECT_EQ(RunError(message, {"bogus"}),
            "message needs show, history, remove, restore or revive, not bogus");
  EXPECT_EQ(RunError(message, {"--dir", ".", "show"}),
            "message needs show, history, remove, restore or revive, not --dir");
  // The options are the sub-command's own: history's --last is not show's.
  EXPECT_EQ(RunError(message, {"show", "--last", "3"}),
            "unknown option --last (a name that begins with - goes after --)");
  const Command& users = Find(Commands(), "users");
  EXPECT_EQ(RunError(users, {}), "users needs add or list");
  EXPECT_EQ(RunError(users, {"remove"}), "users needs add or list, not remove");
}

// Each command that runs, with the words that name it ("message show").
void EachRunnable(const Command& command, const std::string& path,
                  std::vector<std::pair<std::string, const Command*>>& out) {
  const std::string name =
      path.empty() ? std::string(command.Name) : path + " " + std::string(command.Name);
  if (command.Run) out.emplace_back(name, &command);
  for (const Command& sub : command.SubCommands) EachRunnable(sub, name, out);
}

std::set<std::string> OptionsOf(const Command& command) {
  std::set<std::string> names;
  for (const OptionList& list : command.Options) {
    for (const Option& option : list) names.insert(std::string(option.Name));
  }
  return names;
}

TEST(CommandTable, EachFormInHelpNamesOnlyOptionsItsParserTakes) {
  std::vector<std::pair<std::string, const Command*>> commands;
  for (const Command& command : Commands()) EachRunnable(command, "", commands);
  ASSERT_EQ(commands.size(), 15u);  // users, message and echomail have two, five and three
  static const std::regex option("--[a-z][a-z0-9-]*");
  for (const auto& [name, command] : commands) {
    EXPECT_FALSE(command->Usages.empty()) << name << " has no usage";
    const std::set<std::string> takes = OptionsOf(*command);
    for (const Usage& usage : command->Usages) {
      const std::string synopsis(usage.Synopsis);
      for (auto it = std::sregex_iterator(synopsis.begin(), synopsis.end(), option);
           it != std::sregex_iterator(); ++it) {
        EXPECT_TRUE(takes.contains(it->str())) << name << ": " << it->str();
      }
      // Every form is in --help, under the command's whole name.
      EXPECT_NE(UsageText().find("  gvhost " + name + " "), std::string::npos) << name;
    }
    // And every option the parser takes is told of in --help, as a word of its own.
    for (const std::string& taken : takes) {
      EXPECT_TRUE(std::regex_search(UsageText(), std::regex(taken + "(?![a-z0-9-])")))
          << name << ": " << taken;
    }
  }
}

// The forms of the manual's SYNOPSIS as text: "gvhost message remove|revive [--dir DIR]".
std::vector<std::string> ManualSynopsis() {
  std::ifstream in(std::string(TACBOARD_SOURCE_DIR) + "/docs/man/gvhost.1");
  std::vector<std::string> forms;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.starts_with(".SH")) {
      inside = line == ".SH SYNOPSIS";
      continue;
    }
    if (!inside) continue;
    if (line == ".br" || forms.empty()) forms.emplace_back();
    if (line == ".br") continue;
    if (line.starts_with(".B ")) line = line.substr(3);
    for (const std::string_view escape : {"\\fB", "\\fR", "\\fI", "\\"}) {
      for (size_t at = line.find(escape); at != std::string::npos; at = line.find(escape, at)) {
        line.erase(at, escape.size());  // fonts, and the backslash before each -
      }
    }
    forms.back() += (forms.back().empty() ? "" : " ") + line;
  }
  return forms;
}

TEST(CommandTable, TheManualsSynopsisNamesEachCommandWithOptionsItsParserTakes) {
  std::vector<std::pair<std::string, const Command*>> commands;
  for (const Command& command : Commands()) EachRunnable(command, "", commands);
  const std::vector<std::string> forms = ManualSynopsis();
  ASSERT_GT(forms.size(), 10u);
  std::set<std::string> named;
  static const std::regex option("--[a-z][a-z0-9-]*");
  for (const std::string& form : forms) {
    std::istringstream words(form);
    std::string gvhost, name, sub;
    words >> gvhost >> name;
    ASSERT_EQ(gvhost, "gvhost") << form;
    if (name.starts_with("-")) continue;  // gvhost --help | --version
    std::vector<std::string> names;
    const Command& command = Find(Commands(), name);
    if (command.SubCommands.empty()) {
      names.push_back(name);
    } else {
      words >> sub;  // "remove|revive" is two
      std::istringstream each(sub);
      for (std::string one; std::getline(each, one, '|');) names.push_back(name + " " + one);
    }
    for (const std::string& whole : names) {
      named.insert(whole);
      auto found = std::find_if(commands.begin(), commands.end(),
                                [&](const auto& c) { return c.first == whole; });
      ASSERT_NE(found, commands.end()) << form;
      const std::set<std::string> takes = OptionsOf(*found->second);
      for (auto it = std::sregex_iterator(form.begin(), form.end(), option);
           it != std::sregex_iterator(); ++it) {
        EXPECT_TRUE(takes.contains(it->str())) << form << ": " << it->str();
      }
    }
  }
  for (const auto& [name, command] : commands) EXPECT_TRUE(named.contains(name)) << name;
}

}  // namespace
}  // namespace tac::host
