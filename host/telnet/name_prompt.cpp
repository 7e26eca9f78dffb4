#include "host/telnet/name_prompt.h"

#include <poll.h>

#include <cerrno>

#include "host/call/hangup_signals.h"
#include "host/files/user_index_file.h"
#include "records/byte_fields.h"
#include "transport/key_normaliser.h"

namespace tac::host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPrompt = "\r\nTacboard: your name, please: ";

// Lines without a name a caller may send before the prompt gives up on them.
constexpr int kMostEmptyLines = 3;

}  // namespace

std::optional<std::string> AskCallerName(transport::Transport& caller, std::chrono::seconds limit) {
  transport::KeyNormaliser keys;
  std::string name;
  int emptyLines = 0;
  caller.Send(kPrompt);
  Clock::time_point end = Clock::now() + limit;
  for (;;) {
    if (!caller.Flush()) return std::nullopt;
    Clock::time_point now = Clock::now();
    if (now >= end) return std::nullopt;
    short out = static_cast<short>(caller.Pending() > 0 ? POLLOUT : 0);
    bool read = caller.MayRead();
    pollfd fds[3] = {{HangUpSignalFd(), POLLIN, 0},
                     {caller.InputFd(), transport::CallerInputEvents(read), 0},
                     {caller.OutputFd(), out, 0}};
    int left = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count());
    if (poll(fds, 3, left) < 0 && errno != EINTR) return std::nullopt;
    if (fds[0].revents & POLLIN) return std::nullopt;  // left in the pipe for the call's end
    if (!transport::CallerInputReady(fds[1])) continue;
    if (!read) return std::nullopt;  // gone while its answers wait
    std::string typed;
    if (caller.Receive(typed) == transport::Received::kEnded) return std::nullopt;
    std::string echo;
    for (char c : keys.Normalise(typed, Clock::now())) {
      if (c == '\b') {
        if (name.empty()) continue;
        name.pop_back();
        echo += "\b \b";
      } else if (c == '\r') {
        std::string trimmed = TrimLeadingBlanks(TrimTrailingBlanks(name));
        if (!trimmed.empty()) {
          caller.Send(echo + "\r\n");
          caller.Flush();
          return trimmed;
        }
        if (++emptyLines > kMostEmptyLines) return std::nullopt;
        name.clear();
        echo += kPrompt;
      } else if (c >= 32 && c < 127 && name.size() < kUserNameWidth) {
        name += c;
        echo += c;
      }
    }
    caller.Send(echo);
  }
}

}  // namespace tac::host
