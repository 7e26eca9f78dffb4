/*
 * Splits a command's arguments by using them up: a lookup erases what it finds, and Rest then
 * returns what is left as file names, or refuses it when it looks like an option. A command must
 * therefore ask for its options before it calls Rest or OptionalFile. The functions after the
 * class take shared options from the same Arguments object, and a bad value ends in a HostError.
 */
#include "host/commands/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "host/host_error.h"

namespace tac::host {

// The first -- is dropped and what follows it is kept apart, out of reach of Flag and Value: from
// --local -- -=Raven=- the name becomes an operand.
Arguments::Arguments(std::vector<std::string> args) {
  auto end = std::find(args.begin(), args.end(), "--");
  args_.assign(args.begin(), end);
  if (end != args.end()) operands_.assign(end + 1, args.end());
}

bool Arguments::Flag(const std::string& name) {
  for (size_t i = 0; i < args_.size(); ++i) {
    if (args_[i] == name) {
      // One occurrence is erased, so a flag given twice leaves its second for Rest to refuse.
      args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

std::optional<std::string> Arguments::Value(const std::string& name) {
  for (size_t i = 0; i < args_.size(); ++i) {
    if (args_[i] == name) {
      if (i + 1 >= args_.size()) throw HostError(name + " needs a value");
      // The next argument is taken as it stands, even when it begins with a dash.
      std::string value = args_[i + 1];
      args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i),
                  args_.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      return value;
    }
    // An empty value, as in --name=, comes back as an empty string and not as nullopt.
    if (args_[i].starts_with(name + "=")) {
      std::string value = args_[i].substr(name.size() + 1);
      args_.erase(args_.begin() + static_cast<std::ptrdiff_t>(i));
      return value;
    }
  }
  return std::nullopt;
}

int16_t Arguments::Number(const std::string& name, int16_t fallback) {
  std::optional<std::string> text = Value(name);
  if (!text) return fallback;
  char* end = nullptr;
  long value = std::strtol(text->c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so 12x leaves end at the x. Empty text
  // needs its own test, since end is then at the terminating zero. A number too big for a long is
  // clamped to the limit of long, which the range test still refuses.
  if (text->empty() || *end != '\0' || value < -32768 || value > 32767) {
    throw HostError(name + " needs a whole number from -32768 to 32767, not \"" + *text + "\"");
  }
  return static_cast<int16_t>(value);
}

std::vector<std::string> Arguments::Rest() {
  for (const std::string& arg : args_) {
    // A lone - passes as a file name.
    if (arg.size() > 1 && arg[0] == '-') {
      throw HostError("unknown option " + arg + " (a name that begins with - goes after --)");
    }
  }
  std::vector<std::string> rest = args_;
  rest.insert(rest.end(), operands_.begin(), operands_.end());
  return rest;
}

std::string Directory(Arguments& args) {
  std::optional<std::string> dir = args.Value("--dir");
  if (!dir) return ".";
  struct stat info {};
  // stat follows symbolic links, so a link to a directory will do.
  if (stat(dir->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw HostError("--dir " + *dir + " is not a directory");
  }
  return *dir;
}

std::optional<std::string> OptionalFile(Arguments& args) {
  std::vector<std::string> rest = args.Rest();
  if (rest.size() > 1) throw HostError("one file name at most, not " + std::to_string(rest.size()));
  if (rest.empty()) return std::nullopt;
  return rest[0];
}

CallerDetails CallerOptions(Arguments& args) {
  CallerDetails caller;
  if (std::optional<std::string> name = args.Value("--name")) caller.Name = *name;
  caller.Level = args.Number("--level", caller.Level);
  caller.Minutes = args.Number("--minutes", caller.Minutes);
  caller.Port = args.Number("--port", caller.Port);
  caller.Node = args.Number("--node", static_cast<int16_t>(caller.Node));
  // Both flags are taken whatever the first one says, so that Rest sees neither; with both given,
  // --ansi wins.
  if (args.Flag("--no-ansi")) caller.Ansi = false;
  if (args.Flag("--ansi")) caller.Ansi = true;
  caller.Local = args.Flag("--local");
  caller.HardwareFlow = args.Flag("--hardware-flow");
  std::string problem = CheckCallerName(caller.Name);
  if (!problem.empty()) throw HostError(problem);
  return caller;
}

CallerCharset CharsetOption(Arguments& args, CallerCharset fallback) {
  // Choices are collected, not overwritten, so --utf8 with --charset cp437 is an error, and so is
  // --utf8 with --charset utf8.
  std::vector<CallerCharset> given;
  if (args.Flag("--utf8")) given.push_back(CallerCharset::kUtf8);
  if (args.Flag("--cp437")) given.push_back(CallerCharset::kCp437);
  if (std::optional<std::string> name = args.Value("--charset")) {
    if (*name == "auto") {
      given.push_back(CallerCharset::kAuto);
    } else if (*name == "utf8" || *name == "utf-8") {
      given.push_back(CallerCharset::kUtf8);
    } else if (*name == "cp437") {
      given.push_back(CallerCharset::kCp437);
    } else {
      throw HostError("--charset needs auto, cp437 or utf8, not \"" + *name + "\"");
    }
  }
  if (given.size() > 1) throw HostError("one of --charset, --utf8 and --cp437 at most");
  return given.empty() ? fallback : given[0];
}

std::string BinDirectory(Arguments& args) {
  return args.Value("--bin").value_or(OwnDirectory());
}

MessageExports ExportOptions(Arguments& args) {
  MessageExports exports;
  if (std::optional<std::string> html = args.Value("--export-html")) {
    // Resolved now, so that a later change of working directory does not move the file; it need
    // not exist yet.
    exports.Html = std::filesystem::absolute(*html).string();
  }
  if (std::optional<std::string> json = args.Value("--export-json")) {
    exports.Json = std::filesystem::absolute(*json).string();
  }
  return exports;
}

}  // namespace tac::host
