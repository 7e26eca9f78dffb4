#pragma once
// The board's files for tests: records and message text written in a directory exactly
// as the programs write them, and read back.
#include <string>
#include <vector>

#include "records/config_record.h"
#include "records/status_record.h"

namespace tac::testing {

// Writes whichever of gvtacbrd.cfg, gvtacbrd.dat and gvtacbrd.txt it is given, in `dir`.
struct BoardFiles {
  std::string dir = ".";

  BoardFiles& Config(const ConfigRecord& config);
  BoardFiles& Status(const StatusRecord& status);
  // gvtacbrd.txt with CR LF after each line.
  BoardFiles& Text(const std::vector<std::string>& lines);

  std::string Path(const std::string& name) const;
};

// One record written whole at `path`.
void WriteConfigFile(const std::string& path, const ConfigRecord& config);
void WriteStatusFile(const std::string& path, const StatusRecord& status);

StatusRecord ReadStatusFile(const std::string& path = "gvtacbrd.dat");

// The usual board's configuration: "THE SYSOP" at level 100 runs "Night Owl BBS" on COM1;
// a message is shown 5 times, secret posts and telegrams allowed, no default message;
// the door allows the host's time, waits 3 idle minutes and takes 4 lines; the session
// shows on the local screen; the user index in WORK\, telegrams in DISPLAY\; public
// saving on. A test sets the fields its case is about on the copy it gets.
ConfigRecord SampleConfig();

// A status naming a present message by `author` (blank-padded), shown or secret.
StatusRecord PresentMessage(const std::string& author, bool nameShown, int16_t lines);

// Node n's directory beside `shared`, made when missing: links to the shared files (the
// text perhaps not there yet) and a callers.tmp for a caller at the BBS machine, so the
// viewer opens no line. Returns its path.
std::string LocalNodeDirectory(const std::string& parent, int n);

}  // namespace tac::testing
