// The door's closing screen: the credits and the way back to the BBS, at a caller's Q,
// when the caller has been idle too long and when the time limit is up.
#include "door/closing_screen.h"

#include "records/byte_fields.h"

namespace tac {
namespace {

struct CreditLine {
  int16_t row;
  int16_t col;
  const char* text;
};

constexpr CreditLine kCredits[] = {
    {12, 22, "Thanks for using Tacboard for Gavelin"},
    {13, 7, "Tacboard, the logon message board for Gavelin bulletin board systems"},
    {14, 30, "Serial line support"},
    {15, 7, "Serial port driver built into Tacboard for the BBS machine"},
    {16, 8, "Gavelin bulletin board system, the host of this door"},
    {17, 18, "Thanks for calling, and come back soon!"},
};

}  // namespace

void QuitWithCredits(Terminal& t, const std::string& bbsName) {
  t.PutText("", OutputMode::kClearScreenFirst);
  for (const CreditLine& line : kCredits)
    t.PutText(line.text, OutputMode::kNewLineFirst, Position{line.row, line.col});
  t.SetColour(PcColour::kLightCyan, PcColour::kBlack);
  t.PutText("Returning you to " + TrimTrailingBlanks(bbsName), OutputMode::kNewLineFirst,
            Position{20, 10});
  t.PutText("", OutputMode::kNewLineFirst);
  t.Pause(2);
  t.EndProgram();
}

}  // namespace tac
