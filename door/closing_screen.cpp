// The door's closing screen: the credits and the way back to the BBS, at a caller's Q,
// when the caller has been idle too long and when the time limit is up.
#include "door/door.h"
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

void Door::QuitWithCredits() {
  t_.PutText("", OutputMode::kClearScreenFirst);
  for (const CreditLine& line : kCredits)
    t_.PutText(line.text, OutputMode::kNewLineFirst, Position{line.row, line.col});
  t_.SetColour(PcColour::kLightCyan, PcColour::kBlack);
  t_.PutText("Returning you to " + TrimTrailingBlanks(session.Config.BbsName),
             OutputMode::kNewLineFirst, Position{20, 10});
  t_.PutText("", OutputMode::kNewLineFirst);
  t_.Pause(2);
  t_.EndProgram();
}

void Door::TimeOverEnd() {
  QuitWithCredits();
}

}  // namespace tac
