#include "console/posix_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "console/cp437.h"

namespace tac {
namespace {

// Output that cannot leave for this long is given up (a terminal frozen for good).
constexpr auto kOutputStallLimit = std::chrono::seconds(5);
// The decoder is topped up only while it holds fewer bytes than this, so a huge script
// on standard input is read a little at a time.
constexpr std::size_t kHoldLimit = 64;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ScreenPainter::Target TargetOf(int fd) {
  return isatty(fd) ? ScreenPainter::Target::kTerminal : ScreenPainter::Target::kPlainText;
}

bool HungUp(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

}  // namespace

PosixConsole::PosixConsole() : PosixConsole(STDIN_FILENO, STDOUT_FILENO) {}

PosixConsole::PosixConsole(int inFd, int outFd)
    : inFd_(inFd), outFd_(outFd), rawInput_(inFd), painter_(TargetOf(outFd), LocaleIsUtf8()) {
  Send(painter_.Begin());
}

PosixConsole::~PosixConsole() {
  Restore();
}

void PosixConsole::Restore() {
  if (restored_) return;
  if (!outputGone_ && !HungUp(outFd_)) Send(painter_.End());
  outputGone_ = true;
  restored_ = true;
  rawInput_.Restore();
}

void PosixConsole::Send(const std::string& bytes) {
  std::string_view rest(bytes);
  auto lastProgress = std::chrono::steady_clock::now();
  while (!rest.empty() && !outputGone_) {
    ssize_t n = ::write(outFd_, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
      lastProgress = std::chrono::steady_clock::now();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
               std::chrono::steady_clock::now() - lastProgress < kOutputStallLimit) {
      pollfd room{outFd_, POLLOUT, 0};
      poll(&room, 1, 100);
    } else {
      outputGone_ = true;  // a hung-up terminal or a closed pipe: the screen is gone
    }
  }
}

void PosixConsole::WriteLine(std::string_view bytes) {
  std::string line = painter_.Write(bytes);  // the text first: the model follows in order
  line += painter_.NewLine();
  Send(line);
}

void PosixConsole::TakeInput() {
  if (inputEnded_ || keys_.Held() >= kHoldLimit) return;
  pollfd p{inFd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;
  bool ended = false;
  if (p.revents & POLLIN) {
    char chunk[256];
    ssize_t n = ::read(inFd_, chunk, sizeof chunk);
    if (n > 0) {
      keys_.Feed(std::string_view(chunk, static_cast<std::size_t>(n)), SteadySeconds());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      ended = true;
    }
  } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    ended = true;
  }
  if (ended) {
    inputEnded_ = true;
    keys_.EndOfInput();
  }
}

std::string PosixConsole::ReadKey() {
  TakeInput();
  return keys_.Next(SteadySeconds());
}

double PosixConsole::SecondsToHeldKey() const {
  return keys_.SecondsToKey(SteadySeconds());
}

int PosixConsole::WaitDescriptor() const {
  // At the end of the input poll() would report it for ever: offer nothing to wait on.
  return inputEnded_ ? -1 : inFd_;
}

}  // namespace tac
