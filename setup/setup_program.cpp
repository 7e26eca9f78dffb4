#include "setup/setup_program.h"

#include <sys/stat.h>

#include <exception>
#include <string>
#include <string_view>

#include "board/change_source.h"
#include "board/operations.h"
#include "console/end_signals.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/dos_path.h"
#include "records/failure.h"
#include "records/record_file.h"
#include "setup/number_entry.h"
#include "tools/number_text.h"

namespace tac {
namespace {

// Thrown when a key is needed and none can come any more.
struct InputEnded {};

// Longer entries are not taken in: the longest field holds 60 characters.
constexpr size_t kLongestEntry = 255;

constexpr const char* kWorkDefault = "C:\\GV\\WORK\\";
constexpr const char* kDisplayDefault = "C:\\GV\\DISPLAY\\";

[[noreturn]] void ThrowNoConfiguration() {
  throw Failure(kFileNotFound, std::string("no ") + kConfigFileName + " to switch");
}

class SetupRun {
 public:
  SetupRun(Console& console, Clock& clock) : console_(console), clock_(clock) {}

  void Run(std::string_view commandLine) {
    console_.ClearScreen();
    const std::string command = UpperCase(TrimLeadingBlanks(commandLine));
    const bool onlySwitch = command == "ON" || command == "OFF";
    // Only the full set-up makes a configuration: the switch finds none and writes
    // nothing, not even the lock file.
    if (onlySwitch && !FileExists(kConfigFileName)) ThrowNoConfiguration();
    {
      // Taken here also so that a directory where no lock file can be made (a read-only
      // one) fails before the questions.
      board::ConfigEdit edit;
      config_ = edit.config();
      if (onlySwitch) {
        if (!edit.exists()) ThrowNoConfiguration();
        Switch(edit, command == "OFF");
        return;
      }
    }
    Title();
    Questions();
    WriteFiles();
  }

 private:
  void Print(std::string_view text) { console_.Write(text); }
  void PrintLine(std::string_view text) {
    console_.Write(text);
    console_.NewLine();
  }
  void EmptyLine() { console_.NewLine(); }

  // Rewrites the record at the first byte with only SavingOff changed, within the lock
  // it was read under; bytes beyond the record stay.
  void Switch(board::ConfigEdit& edit, bool off) {
    PrintLine(off ? "Messages Saving Turned Off" : "Message Saving Turned On");
    config_.SavingOff = off ? 1 : 0;
    edit.Write(config_);
  }

  void Title() {
    console_.SetColour(PcColour::kBlue, PcColour::kBlack);
    Print("Gavelin ");
    console_.SetColour(PcColour::kRed, PcColour::kBlack);
    Print("Tac");
    console_.SetColour(PcColour::kBlue, PcColour::kBlack);
    PrintLine("board]----------- Configuration");
    console_.SetColour(PcColour::kWhite, PcColour::kBlack);
    PrintLine("Please answer the following questions");
    EmptyLine();
  }

  void Questions() {
    Print("Sysops name ");
    config_.SysopName = FixedText(TextEntry(), 40);

    Print("BBS name ");
    config_.BbsName = FixedText(TextEntry(), 60);

    Print("Show posts how many times before showing sysop's default post");
    int16_t limit = NumberEntry();
    while (limit == 0) {
      PrintLine("Cannot = 0");
      limit = NumberEntry();
    }
    config_.ShowLimit = limit;
    EmptyLine();

    PrintLine("For the SENDER, what comport should be used? ");
    int16_t port = DigitKey();
    while (port < 1 || port > 4) {
      PrintLine("You must specify 1,2,3 or 4 ");
      port = DigitKey();
    }
    config_.ComPort = port;
    PrintLine("Comport is set to " + PlainNumber(port));
    EmptyLine();

    Print("Allow callers to post without adding names? (Y/N) ");
    config_.AllowSecret = YesNoKey();

    Print("Time allowed in door (0 uses all of the callers time) ");
    config_.DoorMinutes = DigitKey();
    PrintLine(PlainNumber(config_.DoorMinutes));
    EmptyLine();

    PrintLine("Inactivity limit in minutes (1-9)");
    config_.IdleMinutes = NonZeroDigitKey();
    PrintLine("Inactivity set to " + PlainNumber(config_.IdleMinutes));
    EmptyLine();

    PrintLine("Number of lines allowed per post (1-9)");
    config_.MaxLines = NonZeroDigitKey();
    PrintLine("Lines of input set to " + PlainNumber(config_.MaxLines));
    EmptyLine();

    Print("Replace expired post with sysop's default? (Y/N)");
    config_.UseDefault = YesNoKey();

    Print("Sysops Security Level ");
    config_.SysopLevel = NumberEntry();
    EmptyLine();

    PrintLine("These programs use direct screen writes, which have been found to work");
    PrintLine("with Windows.  Select N or n to turn off local display.");
    Print("Local display (Y/N)? ");
    config_.LocalDisplay = YesNoKey();

    Print("Activate telegram sending? ");
    config_.Telegrams = YesNoKey();

    PrintLine("Enter the path to your work directory.  C:\\GV\\WORK defaults ");
    config_.WorkPath = PathEntry(kWorkDefault);

    PrintLine("Enter the path to your display directory.  C:\\GV\\DISPLAY defaults ");
    config_.DisplayPath = PathEntry(kDisplayDefault);
  }

  // Nothing reaches the disk before this point. Both files are replaced together: a
  // full disk or a kill leaves the old pair (or none, on a first run) whole.
  void WriteFiles() {
    EmptyLine();
    config_.SavingOff = 0;
    PrintLine("Writing Configuration files:");
    PrintLine("Writing Message Data:");
    board::SetChangeSource({"gvtacset", std::nullopt, TrimTrailingBlanks(config_.SysopName)});
    board::Reset(config_);
  }

  // The next key; sleeps until one comes. Throws InputEnded when no key can come, or when
  // the sysop breaks off with Ctrl-C.
  std::string WaitKey() {
    for (;;) {
      std::string key = console_.ReadKey();
      // Ctrl-C breaks off the set-up as it would on a PC; nothing has been written yet.
      if (key == "\x03") throw InputEnded{};
      if (!key.empty()) return key;
      const int fd = console_.WaitDescriptor();
      if (fd < 0 || EndSignalReceived()) throw InputEnded{};
      // Nothing here is timed: only a key or an end signal ends the sleep.
      const WaitSource sources[] = {{fd}, {EndSignalDescriptor()}};
      clock_.WaitFor(kWaitForever, sources);
    }
  }

  // Typed text with echo up to Enter, which ends the line. Backspace (8 or 127) erases
  // the last character; function keys and other control keys are ignored.
  std::string LineEntry() {
    std::string text;
    for (;;) {
      const std::string key = WaitKey();
      if (key.size() != 1) continue;
      const auto c = static_cast<unsigned char>(key[0]);
      if (c == 13 || c == 10) {
        console_.NewLine();
        return text;
      }
      if (c == 8 || c == 127) {
        if (!text.empty()) {
          text.pop_back();
          console_.Write("\b \b");
        }
        continue;
      }
      if (c < 32 || text.size() >= kLongestEntry) continue;
      text += key;
      console_.Write(key);
    }
  }

  // A text answer, taken whole (commas and quotation marks included), without the
  // blanks around it.
  std::string TextEntry() { return TrimTrailingBlanks(TrimLeadingBlanks(LineEntry())); }

  // A question-mark entry read as a whole number; asked again until it is one.
  int16_t NumberEntry() {
    for (;;) {
      Print("? ");
      if (const auto value = ReadEntryNumber(LineEntry())) return *value;
    }
  }

  // One key, not echoed: a digit reads as its value, every other key as 0.
  int16_t DigitKey() {
    const std::string key = WaitKey();
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
      return static_cast<int16_t>(key[0] - '0');
    }
    return 0;
  }

  int16_t NonZeroDigitKey() {
    int16_t value = DigitKey();
    while (value == 0) {
      PrintLine("1-9 are the only valid options");
      value = DigitKey();
    }
    return value;
  }

  // One key, not echoed: Y or y reads as "Y", every other key as "N"; the letter is
  // printed and ends the line.
  char YesNoKey() {
    const std::string key = WaitKey();
    const char letter = key == "Y" || key == "y" ? 'Y' : 'N';
    PrintLine(std::string(1, letter));
    return letter;
  }

  // A path: the default when empty, always ending in a backslash as printed; the stored
  // field keeps its first 60 characters.
  std::string PathEntry(const std::string& fallback) {
    Print("? ");
    std::string path = TextEntry().substr(0, 60);
    path = TrimTrailingBlanks(path);
    if (path.empty()) path = fallback;
    if (path.back() != '\\') path += '\\';
    PrintLine("Set to " + path);
    WarnUnlessDirectory(path);
    EmptyLine();
    return FixedText(path, 60);
  }

  // A path that leads nowhere is taken as given (the directory may come later), but the
  // sysop hears of it now rather than from the first caller.
  void WarnUnlessDirectory(const std::string& path) {
    const std::string real = ResolveDosName(path);
    struct stat info {};
    if (stat(real.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
    PrintLine("Warning: no such directory yet: " + real);
  }

  Console& console_;
  Clock& clock_;
  ConfigRecord config_;
};

void ReportFailure(Console& console, int16_t code) {
  if (console.Screen().col() != 1) console.NewLine();
  console.Write(PlainNumber(code));
  console.NewLine();
}

}  // namespace

int RunSetup(Console& console, Clock& clock, std::string_view commandLine) {
  try {
    SetupRun run(console, clock);
    run.Run(commandLine);
    return 0;
  } catch (const InputEnded&) {
    if (console.Screen().col() != 1) console.NewLine();
  } catch (const std::exception&) {
    ReportFailure(console, CurrentFailureCode());
  }
  return 1;
}

}  // namespace tac
