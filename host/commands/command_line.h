#pragma once
// gvhost's command line: the arguments after a command, and the options several commands
// share.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/door_info_file.h"
#include "host/logon.h"
#include "host/message_export.h"

namespace tac::host {

// Arguments after the command: options with or without a value, and the rest. After
// "--" nothing is an option, so that a name such as "-=Raven=-" can be given.
class Arguments {
 public:
  explicit Arguments(std::vector<std::string> args);

  bool Flag(const std::string& name);
  std::optional<std::string> Value(const std::string& name);
  int16_t Number(const std::string& name, int16_t fallback);
  // What is left once the options are taken; an unknown option is an error.
  std::vector<std::string> Rest();

 private:
  std::vector<std::string> args_;
  std::vector<std::string> operands_;
};

// The directory given with --dir, which must exist (else every file in it would be
// reported missing one by one).
std::string Directory(Arguments& args);

// One file name at most among the rest.
std::optional<std::string> OptionalFile(Arguments& args);

// --name, --level, --minutes, --port, --node, --ansi/--no-ansi, --local, --hardware-flow.
CallerDetails CallerOptions(Arguments& args);

// --charset auto|cp437|utf8 (or --utf8, --cp437) for the caller's terminal, else the
// given default.
CallerCharset CharsetOption(Arguments& args, CallerCharset fallback);

// --export-html FILE and --export-json FILE, as absolute paths.
MessageExports ExportOptions(Arguments& args);

// --bin DIR, else gvhost's own directory.
std::string BinDirectory(Arguments& args);

}  // namespace tac::host
