#pragma once
// A small Tacboard directory for gvhost's end-to-end tests, and the drop files a BBS
// writes for it.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "host/call/child_process.h"

namespace tac::e2e {

struct BoardSetup {
  bool Telegrams = false;
  std::string WorkPath = "./";     // where GVUSERS.PTR is, as gvtacset stores it
  std::string DisplayPath = "./";  // where the telegram files go
  std::vector<std::string> Users;  // GVUSERS.PTR, in order; none: no index at all
};

// gvtacbrd.cfg (COM1, 5 lines, 5 idle minutes) and an empty gvtacbrd.dat in `dir`.
void WriteBoard(const std::string& dir, const BoardSetup& setup = {});

// A public message of one line (CP437 bytes) by `author` in gvtacbrd.txt and .dat.
void WriteMessage(const std::string& dir, const std::string& line,
                  const std::string& author = "Sysop");

// A caller at the BBS machine's keyboard on node `node` (its directory `nodeDir`) saves a
// one-line message through the real door, shown or secret.
void SaveThroughDoor(const std::string& nodeDir, int node, const std::string& caller,
                     const std::string& line, bool secret);

// What a logon's viewer in the node directory `nodeDir` shows, once it waits for a key.
std::string LogonScreen(const std::string& nodeDir);

// DOOR32.SYS as the format's table gives it, for the caller "annie" (real name Ann Lee)
// on `node`, 45 minutes left, ANSI, on the connection of `commType` with `handle`; or
// as a BBS writes it, with its name `bbs` on line 4, `timeLeft` on line 9 and lines
// ended by `end`.
std::string Door32Sys(int node = 4, int commType = 2, int handle = -1,
                      const std::string& alias = "annie", const std::string& bbs = "A Linux BBS",
                      const std::string& timeLeft = "45", const std::string& end = "\r\n");

struct Outcome {
  std::optional<host::ExitStatus> status;
  std::string out;
  std::string err;
};

// gvhost with `args` in the current directory, standard input from /dev/null; with
// `asUser`, run through setpriv as that unprivileged user. Its output goes through
// gvhost.out and gvhost.err in the current directory.
Outcome RunGvhost(const std::vector<std::string>& args, const std::string& asUser = "");

// A door's output as the BBS reads it, from `fd` (a pty's master, a pipe's read end).
// One read of what is there, waiting at most `waitMs`; false at its end.
bool ReadRound(int fd, std::string& seen, int waitMs);
// Reads until `text` has come; false at the end or after 20 seconds.
bool ReadUntil(int fd, std::string& seen, const std::string& text);
// All it gives until its end (10 seconds at most).
std::string ReadToEnd(int fd);

// The processes running in `dir` (a call's viewer or door runs in its node's directory).
std::vector<pid_t> ProcessesInDir(const std::string& dir);
// How many processes run in `dir`: none may be left in a directory once gvhost has ended.
int ProcessesIn(const std::string& dir);

}  // namespace tac::e2e
