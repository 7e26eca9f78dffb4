#include "host/commands/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "host/host_error.h"

namespace tac::host {

Arguments::Arguments(std::vector<std::string> args, std::span<const OptionList> options)
    : options_(options) {
  auto end = std::find(args.begin(), args.end(), "--");
  if (end != args.end()) operands_.assign(end + 1, args.end());
  for (auto word = args.begin(); word != end; ++word) {
    const Option* option = nullptr;
    std::optional<std::string> value;
    for (const OptionList& list : options_) {
      for (const Option& known : list) {
        if (*word == known.Name) {
          option = &known;
        } else if (known.Kind == OptionKind::kValue && word->starts_with(known.Name) &&
                   word->size() > known.Name.size() && (*word)[known.Name.size()] == '=') {
          option = &known;
          value = word->substr(known.Name.size() + 1);
        }
      }
    }
    if (!option || given_.contains(option->Name)) {
      words_.push_back(*word);  // refused by Rest(), as an option given twice
      continue;
    }
    if (option->Kind == OptionKind::kFlag) {
      given_.emplace(option->Name, "");
      continue;
    }
    if (!value && word + 1 != end) value = *++word;
    given_.emplace(option->Name, value);
  }
}

void Arguments::Check(std::string_view name, OptionKind kind) const {
  for (const OptionList& list : options_) {
    for (const Option& known : list) {
      if (known.Name == name && known.Kind == kind) return;
    }
  }
  throw std::logic_error("the command reads " + std::string(name) +
                         ", which its entry does not list");
}

bool Arguments::Flag(std::string_view name) const {
  Check(name, OptionKind::kFlag);
  return given_.contains(name);
}

std::optional<std::string> Arguments::Value(std::string_view name) const {
  Check(name, OptionKind::kValue);
  auto found = given_.find(name);
  if (found == given_.end()) return std::nullopt;
  if (!found->second) throw HostError(std::string(name) + " needs a value");
  return found->second;
}

int16_t WholeNumber(std::string_view name, const std::string& text) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < -32768 || value > 32767) {
    throw HostError(std::string(name) + " needs a whole number from -32768 to 32767, not \"" +
                    text + "\"");
  }
  return static_cast<int16_t>(value);
}

int16_t Arguments::Number(std::string_view name, int16_t fallback) const {
  std::optional<std::string> text = Value(name);
  return text ? WholeNumber(name, *text) : fallback;
}

std::vector<std::string> Arguments::Rest() const {
  for (const std::string& arg : words_) {
    if (arg.size() > 1 && arg[0] == '-') {
      throw HostError("unknown option " + arg + " (a name that begins with - goes after --)");
    }
  }
  std::vector<std::string> rest = words_;
  rest.insert(rest.end(), operands_.begin(), operands_.end());
  return rest;
}

std::string Directory(const Arguments& args) {
  std::optional<std::string> dir = args.Value("--dir");
  if (!dir) return ".";
  struct stat info {};
  if (stat(dir->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw HostError("--dir " + *dir + " is not a directory");
  }
  return *dir;
}

std::optional<std::string> OptionalFile(const Arguments& args) {
  std::vector<std::string> rest = args.Rest();
  if (rest.size() > 1) throw HostError("one file name at most, not " + std::to_string(rest.size()));
  if (rest.empty()) return std::nullopt;
  return rest[0];
}

CallerDetails CallerOptions(const Arguments& args) {
  CallerDetails caller;
  if (std::optional<std::string> name = args.Value("--name")) caller.Name = *name;
  caller.Level = args.Number("--level", caller.Level);
  caller.Minutes = args.Number("--minutes", caller.Minutes);
  caller.Port = args.Number("--port", caller.Port);
  caller.Node = args.Number("--node", static_cast<int16_t>(caller.Node));
  if (args.Flag("--no-ansi")) caller.Ansi = false;
  if (args.Flag("--ansi")) caller.Ansi = true;
  caller.Local = args.Flag("--local");
  caller.HardwareFlow = args.Flag("--hardware-flow");
  std::string problem = CheckCallerName(caller.Name);
  if (!problem.empty()) throw HostError(problem);
  return caller;
}

CallerCharset CharsetOption(const Arguments& args, CallerCharset fallback) {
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

std::string BinDirectory(const Arguments& args) {
  return args.Value("--bin").value_or(OwnDirectory());
}

MessageExports ExportOptions(const Arguments& args) {
  MessageExports exports;
  if (std::optional<std::string> html = args.Value("--export-html")) {
    exports.Html = std::filesystem::absolute(*html).string();
  }
  if (std::optional<std::string> json = args.Value("--export-json")) {
    exports.Json = std::filesystem::absolute(*json).string();
  }
  return exports;
}

}  // namespace tac::host
