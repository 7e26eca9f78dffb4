#pragma once
// EndProgram unwinds to main by throwing this value, which only main catches: the
// destructors on the way close the files, hand the port back and restore the terminal.
namespace tac {

struct ProgramEnd {
  int status = 0;
};

// The exit statuses of the door and the viewer: a normal end (the caller quit, hung up,
// ran out of time or was ended by the sysop), and a failure the BBS can log.
inline constexpr int kNormalEnd = 0;
inline constexpr int kFailedEnd = 1;

}  // namespace tac
