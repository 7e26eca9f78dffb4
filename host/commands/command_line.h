#pragma once
// gvhost's command line: the arguments after a command, and the options several commands
// share.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/call/logon.h"
#include "host/files/door_info_file.h"
#include "host/files/message_export.h"

namespace tac::host {

// One option a command takes: a flag, or an option with a value ("--dir DIR" or
// "--dir=DIR").
enum class OptionKind { kFlag, kValue };

struct Option {
  std::string_view Name;
  OptionKind Kind = OptionKind::kFlag;
};

using OptionList = std::span<const Option>;

// The options several commands share, read by the functions below.
inline constexpr Option kDirOption[] = {{"--dir", OptionKind::kValue}};
inline constexpr Option kBinOption[] = {{"--bin", OptionKind::kValue}};
inline constexpr Option kCallerOptions[] = {
    {"--name", OptionKind::kValue},
    {"--level", OptionKind::kValue},
    {"--minutes", OptionKind::kValue},
    {"--port", OptionKind::kValue},
    {"--node", OptionKind::kValue},
    {"--ansi"},
    {"--no-ansi"},
    {"--local"},
    {"--hardware-flow"},
};
inline constexpr Option kCharsetOptions[] = {
    {"--charset", OptionKind::kValue}, {"--utf8"}, {"--cp437"}};
inline constexpr Option kExportOptions[] = {{"--export-html", OptionKind::kValue},
                                            {"--export-json", OptionKind::kValue}};

// The arguments after a command, read by the options its entry lists: each option given
// once at most, the rest operands. After "--" nothing is an option, so that a name such
// as "-=Raven=-" can be given. Asking for an option the entry does not list is a fault
// of the command (std::logic_error).
class Arguments {
 public:
  Arguments(std::vector<std::string> args, std::span<const OptionList> options);

  bool Flag(std::string_view name) const;
  // Throws a HostError when the option was given without its value.
  std::optional<std::string> Value(std::string_view name) const;
  int16_t Number(std::string_view name, int16_t fallback) const;
  // The operands; an option the entry does not list, or one given twice, is an error.
  std::vector<std::string> Rest() const;

 private:
  void Check(std::string_view name, OptionKind kind) const;

  std::span<const OptionList> options_;
  std::map<std::string, std::optional<std::string>, std::less<>> given_;  // no value: missing
  std::vector<std::string> words_;     // before "--": operands and options not taken
  std::vector<std::string> operands_;  // after "--"
};

// A whole number of an int16_t, as `name` needs it.
int16_t WholeNumber(std::string_view name, const std::string& text);

// The directory given with --dir, which must exist (else every file in it would be
// reported missing one by one).
std::string Directory(const Arguments& args);

// One file name at most among the rest.
std::optional<std::string> OptionalFile(const Arguments& args);

// --name, --level, --minutes, --port, --node, --ansi/--no-ansi, --local, --hardware-flow.
CallerDetails CallerOptions(const Arguments& args);

// --charset auto|cp437|utf8 (or --utf8, --cp437) for the caller's terminal, else the
// given default.
CallerCharset CharsetOption(const Arguments& args, CallerCharset fallback);

// --export-html FILE and --export-json FILE, as absolute paths.
MessageExports ExportOptions(const Arguments& args);

// --bin DIR, else gvhost's own directory.
std::string BinDirectory(const Arguments& args);

}  // namespace tac::host
