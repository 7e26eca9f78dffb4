#include "console/posix_console.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "console/cp437.h"
#include "console/resize_signal.h"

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

// One line in place of the picture, which the terminal could not hold.
std::string TooSmallLine(int cols, int rows) {
  return "Tacboard needs a terminal of 80 x 25; this one is " + std::to_string(cols) + " x " +
         std::to_string(rows) + ".\r\n";
}

// One descriptor for the waits that turns readable on a key or a change of size, where
// standard input can be watched that way (not a plain file).
int KeysOrResize(int inFd) {
  InstallResizeSignal();
  if (ResizeDescriptor() < 0) return -1;
  const int both = epoll_create1(EPOLL_CLOEXEC);
  if (both < 0) return -1;
  epoll_event keys{};
  keys.events = EPOLLIN;
  keys.data.fd = inFd;
  epoll_event resize{};
  resize.events = EPOLLIN;
  resize.data.fd = ResizeDescriptor();
  if (epoll_ctl(both, EPOLL_CTL_ADD, inFd, &keys) != 0 ||
      epoll_ctl(both, EPOLL_CTL_ADD, ResizeDescriptor(), &resize) != 0) {
    close(both);
    return -1;
  }
  return both;
}

bool HungUp(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

}  // namespace

PosixConsole::PosixConsole(ScreenUse use) : PosixConsole(STDIN_FILENO, STDOUT_FILENO, use) {}

PosixConsole::PosixConsole(int inFd, int outFd, ScreenUse use)
    : inFd_(inFd),
      outFd_(outFd),
      use_(use),
      rawInput_(inFd),
      painter_(TargetOf(outFd), LocaleIsUtf8()) {
  // The terminal's own erase character (127 on today's terminals) is the PC's Backspace.
  if (rawInput_.active()) keys_.SetEraseKey(rawInput_.EraseCharacter());
  // A picture of its own follows the terminal's size.
  if (use_ == ScreenUse::kOwn && painter_.target() == ScreenPainter::Target::kTerminal) {
    wakeFd_ = KeysOrResize(inFd_);
  }
}

PosixConsole::~PosixConsole() {
  Restore();
  if (wakeFd_ >= 0) close(wakeFd_);
}

void PosixConsole::Restore() {
  if (restored_) return;
  if (!outputGone_ && !HungUp(outFd_)) {
    if (drawing_ == Drawing::kPicture) {
      Send(use_ == ScreenUse::kOwn ? painter_.EndOwnScreen() : painter_.End());
    } else if (drawing_ == Drawing::kLines) {
      Send(painter_.End());
    }
  }
  outputGone_ = true;
  restored_ = true;
  rawInput_.Restore();
}

void PosixConsole::StartDrawing() {
  if (drawing_ != Drawing::kNotYet) return;
  drawing_ = Drawing::kPicture;
  if (use_ == ScreenUse::kOwn && painter_.target() == ScreenPainter::Target::kTerminal) {
    winsize size{};
    if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row < ScreenModel::kRows || size.ws_col < ScreenModel::kCols)) {
      Send(TooSmallLine(size.ws_col, size.ws_row));
      drawing_ = Drawing::kTooSmall;
      return;
    }
    Send(painter_.BeginOwnScreen());
    return;
  }
  Send(painter_.Begin());
}

void PosixConsole::Draw(const std::string& bytes) {
  if (drawing_ != Drawing::kTooSmall) Send(bytes);
}

void PosixConsole::ClearScreen() {
  StartDrawing();
  Draw(painter_.ClearScreen());
}

void PosixConsole::SetColour(PcColour fg, PcColour bg) {
  StartDrawing();
  Draw(painter_.SetColour(ColourNumber(fg), ColourNumber(bg)));
}

void PosixConsole::MoveCursor(int row, int col) {
  StartDrawing();
  Draw(painter_.MoveCursor(row, col));
}

void PosixConsole::ShowCursor(bool visible) {
  StartDrawing();
  Draw(painter_.ShowCursor(visible));
}

void PosixConsole::Write(std::string_view bytes) {
  StartDrawing();
  Draw(painter_.Write(bytes));
}

void PosixConsole::NewLine() {
  StartDrawing();
  Draw(painter_.NewLine());
}

void PosixConsole::CursorLeft() {
  StartDrawing();
  Draw(painter_.CursorLeft());
}

void PosixConsole::LeaveOwnScreen() {
  if (use_ != ScreenUse::kOwn || painter_.target() != ScreenPainter::Target::kTerminal ||
      drawing_ == Drawing::kLines) {
    return;
  }
  if (drawing_ == Drawing::kPicture && !outputGone_) Send(painter_.EndOwnScreen());
  // Plain lines from here: with the terminal's settings back, each line end reaches it as
  // CR LF. Keys are not read again before the end.
  rawInput_.Restore();
  painter_ = ScreenPainter(ScreenPainter::Target::kPlainText, LocaleIsUtf8());
  drawing_ = Drawing::kLines;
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
  StartDrawing();
  std::string line = painter_.Write(bytes);  // the text first: the model follows in order
  line += painter_.NewLine();
  Draw(line);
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

void PosixConsole::FollowResize() {
  if (drawing_ != Drawing::kPicture && drawing_ != Drawing::kTooSmall) return;
  if (outputGone_) return;
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  if (size.ws_row < ScreenModel::kRows || size.ws_col < ScreenModel::kCols) {
    // Back on the terminal's own screen, where the line stays, as at a start that small.
    if (drawing_ == Drawing::kPicture) Send(painter_.EndOwnScreen());
    Send(TooSmallLine(size.ws_col, size.ws_row));
    drawing_ = Drawing::kTooSmall;
    return;
  }
  std::string picture = drawing_ == Drawing::kTooSmall ? painter_.BeginOwnScreen() : "";
  picture += painter_.Repaint();
  Send(picture);
  drawing_ = Drawing::kPicture;
}

std::string PosixConsole::ReadKey() {
  if (wakeFd_ >= 0 && TakeResize()) FollowResize();
  TakeInput();
  return keys_.Next(SteadySeconds());
}

double PosixConsole::SecondsToHeldKey() const {
  return keys_.SecondsToKey(SteadySeconds());
}

int PosixConsole::WaitDescriptor() const {
  // At the end of the input poll() would report it for ever: offer nothing to wait on.
  if (inputEnded_) return -1;
  return wakeFd_ >= 0 ? wakeFd_ : inFd_;
}

}  // namespace tac
