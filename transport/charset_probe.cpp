#include "transport/charset_probe.h"

#include <poll.h>

#include <cerrno>

namespace tac::transport {
namespace {

using Clock = std::chrono::steady_clock;

// Digits from `at`, at most 4 of them (no screen has 10000 rows), as a number.
std::optional<int> Digits(const std::string& bytes, size_t& at) {
  size_t start = at;
  int value = 0;
  while (at < bytes.size() && at - start < 4 && bytes[at] >= '0' && bytes[at] <= '9') {
    value = value * 10 + (bytes[at++] - '0');
  }
  if (at == start) return std::nullopt;
  return value;
}

}  // namespace

std::optional<CursorReport> TakeCursorReport(std::string& bytes) {
  for (size_t start = bytes.find("\x1b["); start != std::string::npos;
       start = bytes.find("\x1b[", start + 1)) {
    size_t at = start + 2;
    std::optional<int> row = Digits(bytes, at);
    if (!row || at >= bytes.size() || bytes[at] != ';') continue;
    ++at;
    std::optional<int> column = Digits(bytes, at);
    if (!column || at >= bytes.size() || bytes[at] != 'R') continue;
    bytes.erase(start, at + 1 - start);
    return CursorReport{*row, *column};
  }
  return std::nullopt;
}

Charset CharsetFromReport(const std::optional<CursorReport>& report) {
  return report && report->Column == 2 ? Charset::kUtf8 : Charset::kCp437;
}

ProbeResult ProbeCharset(Transport& caller, int cancel, std::chrono::milliseconds wait) {
  ProbeResult result;
  caller.Send(kCharsetProbe);
  Clock::time_point end = Clock::now() + wait;
  std::optional<CursorReport> report;
  while (!report) {
    if (!caller.Flush()) {
      result.Ended = true;
      return result;
    }
    Clock::time_point now = Clock::now();
    if (now >= end) break;
    short out = static_cast<short>(caller.Pending() > 0 ? POLLOUT : 0);
    bool room = result.Typed.size() < kMostTypedDuringProbe && caller.MayRead();
    pollfd fds[3] = {{cancel, POLLIN, 0},
                     {caller.InputFd(), CallerInputEvents(room), 0},
                     {caller.OutputFd(), out, 0}};
    int left = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count());
    if (poll(fds, 3, left) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) break;  // left in the pipe for the call's own wait
    if (CallerInputReady(fds[1])) {
      if (!room || caller.Receive(result.Typed) == Received::kEnded) {
        result.Ended = true;
        return result;
      }
      report = TakeCursorReport(result.Typed);
    }
  }
  result.Found = CharsetFromReport(report);
  caller.Send(kCharsetProbeWipe);
  return result;
}

}  // namespace tac::transport
