#pragma once
// EndProgram unwinds to main by throwing this value, which only main catches: the
// destructors on the way close the files, hand the port back and restore the terminal.
namespace tac {

struct ProgramEnd {
  int status = 0;
};

}  // namespace tac
