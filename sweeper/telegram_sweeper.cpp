#include "sweeper/telegram_sweeper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

#include "records/dos_path.h"
#include "records/failure.h"
#include "records/telegram_file.h"
#include "tools/number_text.h"

namespace tac {
namespace {

void PrintLine(Console& console, std::string_view text) {
  console.WriteLine(text);
}

// A listed name is an entry of the current directory and is deleted as it stands: it is
// never resolved as a DOS name, so a "\" or ".." inside it reaches no other directory.
// Deleting a file on Linux asks nothing of the file itself, so the read-only mark (no
// write permission for the owner) is checked first, as DOS would refuse the deletion.
void RemoveTelegram(const std::string& entry) {
  if (entry.find('/') != std::string::npos) {
    throw Failure(kBadFileName, "not a directory entry: " + entry);
  }
  struct stat st;
  if (stat(entry.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
    throw Failure(kPermissionDenied, "cannot delete " + entry + ": read-only");
  }
  if (unlink(entry.c_str()) != 0) ThrowErrno("cannot delete", entry);
}

void Sweep(Console& console) {
  console.ClearScreen();
  PrintLine(console, kSweeperBanner);

  // The whole listing is taken before anything is deleted.
  const std::vector<std::string> names = ListByExtension("", "bbs");
  if (names.empty()) {
    PrintLine(console, "NO *.BBS FILES FOUND!  NOTHING TO DO!");
    return;
  }

  bool removedAny = false;
  for (const std::string& name : names) {
    if (!TelegramUser(name)) continue;
    PrintLine(console, "Removing " + name);
    RemoveTelegram(name);
    removedAny = true;
  }
  PrintLine(console, "All Done!");
  if (!removedAny) PrintLine(console, "No <X>.BBS files found to remove");
}

void ErrorReport(Console& console, int16_t code) {
  if (console.Screen().col() != 1) console.NewLine();
  PrintLine(console, "Error " + PlainNumber(code));
}

}  // namespace

int RunSweeper(Console& console) {
  try {
    Sweep(console);
    return 0;
  } catch (const std::exception&) {
    ErrorReport(console, CurrentFailureCode());
  }
  return 1;
}

}  // namespace tac
