// The message's rules read from the status record's bytes.
#include "board/message_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "board/snapshot.h"

namespace tac {
namespace {

// A message is current only while its Expired byte is 0; any other byte is expired for
// the door's label, the logon and gvhost alike.
TEST(MessageRules, ExpiredIsEveryByteButZero) {
  struct Case {
    uint8_t msgPresent, expired;
    bool holds, isExpired, current;
  } cases[] = {
      {1, 0, true, false, true},   {1, 1, true, true, false},     {1, 2, true, true, false},
      {1, 255, true, true, false}, {0, 0, false, false, false},   {0, 1, false, true, false},
      {2, 0, false, false, false}, {255, 0, false, false, false},
  };
  for (const Case& c : cases) {
    StatusRecord status;
    status.MsgPresent = c.msgPresent;
    status.Expired = c.expired;
    const std::string label =
        "MsgPresent " + std::to_string(c.msgPresent) + ", Expired " + std::to_string(c.expired);
    EXPECT_EQ(board::HoldsMessage(status), c.holds) << label;
    EXPECT_EQ(board::IsExpired(status), c.isExpired) << label;
    EXPECT_EQ(board::HoldsCurrentMessage(status), c.current) << label;
  }
}

}  // namespace
}  // namespace tac
