#include "serial/posix_serial_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

namespace tac {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A line with modem lines whose driver cannot wait for DCD to change (TIOCMIWAIT), and
// whose hang-up is no event of its descriptor either, has its carrier looked at this often.
constexpr double kCarrierLookSeconds = 1.0;

// Closing waits for queued output while it still moves, but not longer than this without
// progress.
constexpr auto kDrainStallLimit = std::chrono::seconds(2);

bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

speed_t SpeedCode(int32_t speed) {
  switch (speed) {
    case 300:
      return B300;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B0;  // not a speed we know: keep the one found
  }
}

// The line settings a session runs with: raw 8-bit input and output, the receiver on,
// the modem lines read by us rather than by the driver (so a carrier drop does not
// hang up our descriptor before the settings are handed back), and no hang-up on close.
struct termios SessionSettings(const struct termios& found, int16_t dataBits, int16_t parity,
                               int32_t speed, int16_t flow) {
  struct termios raw = found;
  raw.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CREAD | CLOCAL;
  raw.c_cflag &= ~(HUPCL | CRTSCTS);
  if (flow < 0 || flow > 3) flow = 0;
  if (flow & 1) raw.c_iflag |= IXON | IXOFF;
  if (flow & 2) raw.c_cflag |= CRTSCTS;
  // VMIN 1 on a non-blocking descriptor: an empty line reads as EAGAIN, so a read of 0
  // can only mean a hang-up.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (speed != 0) {
    if (speed_t code = SpeedCode(speed); code != B0) {
      cfsetispeed(&raw, code);
      cfsetospeed(&raw, code);
    }
    if (dataBits >= 5 && dataBits <= 8) {
      static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
      raw.c_cflag = (raw.c_cflag & ~CSIZE) | kSizes[dataBits - 5];
    }
    if (parity == 0) raw.c_cflag &= ~(PARENB | PARODD);
    if (parity == 1) raw.c_cflag |= PARENB | PARODD;
    if (parity == 2) raw.c_cflag = (raw.c_cflag | PARENB) & ~PARODD;
  }
  return raw;
}

}  // namespace

PosixSerialPort::~PosixSerialPort() {
  SerialClose();
}

std::string PosixSerialPort::DevicePath(int port) {
  if (port < 1 || port > 4) return "";
  const std::string wanted = "COM" + std::to_string(port);
  std::string found;
  if (DIR* dir = opendir(".")) {
    while (dirent* entry = readdir(dir)) {
      if (wanted == entry->d_name) {
        found = wanted;
        break;
      }
      if (found.empty() && strcasecmp(wanted.c_str(), entry->d_name) == 0) found = entry->d_name;
    }
    closedir(dir);
  }
  if (!found.empty()) return "./" + found;
  return "/dev/ttyS" + std::to_string(port - 1);
}

void PosixSerialPort::SerialOpen(int16_t port, int16_t /*irq*/, int16_t dataBits, int16_t parity,
                                 int32_t speed, int16_t flow) {
  SerialClose();
  openFailed_ = false;
  const std::string path = DevicePath(port);
  if (path.empty()) return;
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A caller's line that cannot be opened carries no caller: it reads as a lost carrier,
    // so the session ends at its first wait instead of talking to nobody. Every other
    // call stays harmless.
    openFailed_ = true;
    return;
  }
  fd_ = FileDescriptor(fd);
  isTerminal_ = tcgetattr(fd, &saved_) == 0;
  hasModemLines_ = ioctl(fd, TIOCMGET, &savedLines_) == 0;
  if (hasModemLines_) {
    // With CLOCAL set a carrier drop does not hang our descriptor up: a thread waits for
    // DCD to change and wakes the program's waits.
    carrierChange_ =
        std::make_unique<ModemLineWatch>([fd] { return ioctl(fd, TIOCMIWAIT, TIOCM_CD); });
  }
  if (isTerminal_) {
    struct termios session = SessionSettings(saved_, dataBits, parity, speed, flow);
    tcsetattr(fd, TCSANOW, &session);
  }
}

void PosixSerialPort::SerialClose() {
  openFailed_ = false;
  if (!fd_.valid()) return;
  DrainOutput();
  carrierChange_.reset();  // its thread ends before the line is handed back
  if (isTerminal_) {
    // Everything as found. On a line with modem lines hang-up-on-close stays off: if
    // ours is the last descriptor of the device, closing it must not drop DTR under the
    // caller. A pty has no DTR to drop, so it gets that flag back too. (On a hung-up
    // descriptor these calls fail harmlessly.)
    struct termios back = saved_;
    if (hasModemLines_) back.c_cflag &= ~HUPCL;
    tcsetattr(fd_.get(), TCSANOW, &back);
  }
  if (hasModemLines_) ioctl(fd_.get(), TIOCMSET, &savedLines_);
  fd_.close();
  isTerminal_ = false;
  hasModemLines_ = false;
  carrierLost_ = false;
  sendHeldUp_ = false;
  carrierWatch_ = 0;
  head_ = tail_ = 0;
}

void PosixSerialPort::SerialSend(std::string_view text) {
  if (!fd_.valid()) return;
  // A line that took nothing at the end of the last send has been stalled since then.
  if (!sendHeldUp_) lastProgress_ = SteadyClock::now();
  while (!text.empty()) {
    ssize_t n = ::write(fd_.get(), text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      lastProgress_ = SteadyClock::now();
      sendHeldUp_ = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !WouldBlock(errno)) {
      carrierLost_ = true;  // EIO and the like: the line is gone
      return;
    }
    // The line is full: wait for room while the caller is still there.
    if (carrierWatch_ == 1 && CheckCarrier()) return;
    const auto stalled = SteadyClock::now() - lastProgress_;
    if (stalled > sendStallLimit_) {
      // Held off for good (no clear-to-send, say): nobody is there to read. Counting the
      // line as gone ends the session at its next wait, rather than every later send
      // stalling as long again.
      carrierLost_ = true;
      return;
    }
    const double stalledSeconds = std::chrono::duration<double>(stalled).count();
    const double left = std::chrono::duration<double>(sendStallLimit_ - stalled).count();
    // Set until bytes move again: a program that ends meanwhile does not wait for the
    // queue to drain either.
    sendHeldUp_ = true;
    if (sendWaiter_ != nullptr) {
      if (!sendWaiter_->WaitForRoom(fd_.get(), stalledSeconds, left)) return;  // session over
    } else {
      WaitForRoom(left);
    }
  }
  sendHeldUp_ = false;
}

void PosixSerialPort::WaitForRoom(double seconds) {
  if (const double look = CarrierLookSeconds(); look > 0) seconds = std::min(seconds, look);
  pollfd fds[2] = {{fd_.get(), POLLOUT, 0}, {CarrierDescriptor(), POLLIN, 0}};
  poll(fds, 2, static_cast<int>(std::ceil(seconds * 1000.0)));
}

void PosixSerialPort::Fill() {
  head_ = tail_ = 0;
  ssize_t n = ::read(fd_.get(), buffer_.data(), buffer_.size());
  if (n > 0) {
    tail_ = static_cast<std::size_t>(n);
  } else if (n == 0 || (errno != EINTR && !WouldBlock(errno))) {
    carrierLost_ = true;  // end of file or EIO: the far end hung up
  }
}

int16_t PosixSerialPort::SerialReadByte() {
  if (!fd_.valid()) return 0;
  for (;;) {
    if (head_ == tail_) {
      if (carrierLost_) return 0;
      Fill();
      if (head_ == tail_) return 0;
    }
    unsigned char byte = buffer_[head_++];
    if (byte != 0) return byte;  // a received NUL counts as nothing
  }
}

bool PosixSerialPort::CheckCarrier() {
  if (!fd_.valid()) return openFailed_;
  if (carrierLost_) return true;
  if (carrierChange_) carrierChange_->Acknowledge();  // the lines are read right now
  if (hasModemLines_) {
    int lines = 0;
    if (ioctl(fd_.get(), TIOCMGET, &lines) < 0 || !(lines & TIOCM_CAR)) carrierLost_ = true;
  }
  pollfd line{fd_.get(), 0, 0};
  if (poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    carrierLost_ = true;
  }
  return carrierLost_;
}

int16_t PosixSerialPort::SerialNoCarrier() {
  return CheckCarrier() ? 1 : 0;
}

void PosixSerialPort::SerialDiscardInput() {
  if (!fd_.valid()) return;
  if (isTerminal_) tcflush(fd_.get(), TCIFLUSH);
  head_ = tail_ = 0;
}

int PosixSerialPort::WaitDescriptor() const {
  // A hung-up line reports POLLHUP for ever: offering it would make every wait spin.
  return fd_.valid() && !carrierLost_ ? fd_.get() : -1;
}

int PosixSerialPort::CarrierDescriptor() const {
  return carrierChange_ && !carrierLost_ ? carrierChange_->Descriptor() : -1;
}

double PosixSerialPort::CarrierLookSeconds() const {
  // A pty's hang-up is an event of its descriptor; modem lines are waited for where the
  // driver can, and looked at every second where it cannot.
  const bool waitable = carrierChange_ && !carrierChange_->Unsupported();
  return hasModemLines_ && !waitable && !carrierLost_ ? kCarrierLookSeconds : 0;
}

void PosixSerialPort::DrainOutput() {
  if (!isTerminal_ || sendHeldUp_ || CheckCarrier()) return;
  int queued = 0;
  int before = -1;
  auto lastProgress = SteadyClock::now();
  while (ioctl(fd_.get(), TIOCOUTQ, &queued) == 0 && queued > 0) {
    auto now = SteadyClock::now();
    if (before < 0 || queued < before) lastProgress = now;
    if (now - lastProgress > kDrainStallLimit || CheckCarrier()) return;
    before = queued;
    poll(nullptr, 0, 10);
  }
}

}  // namespace tac
