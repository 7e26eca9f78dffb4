/*
 * Runs a program as a child on a console pty, with an optional second pty as the caller's line,
 * and lets a test type to it and wait for its output. Start prepares terminals, environment, pipes
 * and child; one pump thread then reads both masters into the screens. Waiting calls sleep on
 * changed_, which the pump signals when output arrives, a drain completes or the line is hung up.
 * state_mutex_ covers the counters and flags exchanged with the pump. Teardown ends the child
 * first, then the pump, then the descriptors the pump polls.
 */
#include "tests/e2e/harness/e2e_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace tac::e2e {
namespace {

// Reads errno, so it belongs directly after the failed system call, before another call can
// overwrite it.
[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// The first readable candidate wins, so a path set by the build goes before the fixed ones. An
// empty result means not found: FaketimeAvailable turns it into false, Start into an exception.
std::string FaketimeLibrary() {
  std::vector<std::string> candidates;
#ifdef TACBOARD_LIBFAKETIME
  candidates.push_back(TACBOARD_LIBFAKETIME);
#endif
  candidates.push_back("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
  candidates.push_back("/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1");
  candidates.push_back("/usr/lib/faketime/libfaketime.so.1");
  for (const auto& path : candidates)
    if (!path.empty() && access(path.c_str(), R_OK) == 0) return path;
  return "";
}

// The '=' is part of the comparison, so "TERM" does not match "TERMINFO=x": the first five
// characters, "TERMI", differ from "TERM=".
bool HasName(const std::vector<std::string>& env, const std::string& name) {
  for (const auto& entry : env)
    if (entry.compare(0, name.size() + 1, name + "=") == 0) return true;
  return false;
}

// Adds value to the ':'-separated list name, in env when the test gave one there, else
// after what this process has.
void JoinInto(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  for (auto& entry : env) {
    if (entry.compare(0, name.size() + 1, name + "=") == 0) {
      // The length test tells whether the entry has a value yet. "LD_PRELOAD=" gets the library
      // with no leading ':', while "ASAN_OPTIONS=a=1" becomes
      // "ASAN_OPTIONS=a=1:verify_asan_link_order=0".
      entry += (entry.size() > name.size() + 1 ? ":" : "") + value;
      return;
    }
  }
  const char* existing = std::getenv(name.c_str());
  if (existing == nullptr || *existing == '\0') {
    env.push_back(name + "=" + value);
  } else {
    env.push_back(name + "=" + existing + ":" + value);
  }
}

// Resetting to -1 makes a second close harmless, which matters for stdin_write_ and line_slave_:
// both can be closed during the run and again by CloseFds.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

std::string ProgramPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  return std::string(TACBOARD_BIN_DIR) + "/" + name;
}

bool FaketimeAvailable() {
  return !FaketimeLibrary().empty();
}

// An empty status gives false, so a wait that brought no exit status fails a test's check just as
// a wrong code does.
bool ExitedWith(const std::optional<host::ExitStatus>& status, int code) {
  return status && status->exited && status->code == code;
}

std::string Printable(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : bytes) {
    // Where char is signed, a byte above 127 would be negative and index outside kHex. As
    // unsigned, 0xE9 gives 14 and 9, printed as \xE9.
    auto c = static_cast<unsigned char>(ch);
    if (c == 27) {
      out += "\\e";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      // Doubled so that a backslash in the output cannot be mistaken for the start of one of the
      // escapes above.
      out += "\\\\";
    } else if (c < 32 || c > 126) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

E2eSession::E2eSession(const E2eOptions& options) : options_(options) {
  try {
    // A constructor that throws gets no destructor call, so descriptors Start had already opened
    // must be closed here.
    Start();
  } catch (...) {
    CloseFds();
    throw;
  }
  // Started last because Pump uses console_, line_ and wake_ from its first round, and because
  // destroying a thread that is still joinable would terminate the test process.
  pump_ = std::thread([this] { Pump(); });
}

void E2eSession::CloseFds() {
  CloseFd(stdin_write_);
  CloseFd(console_slave_);
  CloseFd(line_slave_);
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

void E2eSession::Start() {
  if (options_.work_dir.empty()) throw std::runtime_error("E2eOptions.work_dir is empty");
  std::string path = ProgramPath(options_.program);
  if (access(path.c_str(), X_OK) != 0) ThrowErrno("program " + path);

  console_ = std::make_unique<host::PtyPair>(
      host::WindowSize{options_.console_rows, options_.console_cols});
  // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process itself.
  console_slave_ = console_->OpenSlave(O_RDWR | O_NOCTTY);
  if (tcgetattr(console_slave_, &console_at_start_) != 0) ThrowErrno("tcgetattr console");

  if (options_.caller) {
    line_ = std::make_unique<host::PtyPair>(host::WindowSize{25, 80});
    line_slave_ = line_->OpenSlave(O_RDWR | O_NOCTTY);
    if (options_.caller_raw) {
      termios raw{};
      if (tcgetattr(line_slave_, &raw) != 0) ThrowErrno("tcgetattr line");
      cfmakeraw(&raw);
      if (tcsetattr(line_slave_, TCSANOW, &raw) != 0) ThrowErrno("tcsetattr line");
    }
    // Read after raw mode is applied, so a later comparison is with the line as the program
    // received it, not with the pty's defaults.
    if (tcgetattr(line_slave_, &caller_at_start_) != 0) ThrowErrno("tcgetattr line");
    line_->LinkAs(options_.work_dir, options_.caller_link);
  }

  // The terminals answer queries (a cursor position report, say) as a real one would.
  local_.SetReplySink([this](std::string_view reply) {
    ssize_t ignored = write(console_->master(), reply.data(), reply.size());
    (void)ignored;
  });
  remote_.SetReplySink([this](std::string_view reply) {
    if (line_ && line_->master() >= 0) {
      ssize_t ignored = write(line_->master(), reply.data(), reply.size());
      (void)ignored;
    }
  });

  host::ChildSpec spec;
  spec.argv.push_back(path);
  for (const auto& a : options_.args) spec.argv.push_back(a);
  spec.cwd = options_.work_dir;
  spec.terminal = console_->slave_path();
  spec.env = options_.env;
  if (!HasName(spec.env, "LC_ALL")) spec.env.push_back("LC_ALL=C.UTF-8");
  if (!HasName(spec.env, "TERM")) spec.env.push_back("TERM=xterm");
  // Sanitizer runtimes must not insist on coming first when libfaketime is preloaded.
  JoinInto(spec.env, "ASAN_OPTIONS", "verify_asan_link_order=0");
  if (options_.faketime) {
    // The preload itself rather than the faketime tool: the tool forks and waits, which
    // would hide the program's pid, its signals and its exit status.
    std::string library = FaketimeLibrary();
    if (library.empty())
      throw std::runtime_error("libfaketime is not installed (package faketime)");
    JoinInto(spec.env, "LD_PRELOAD", library);
    spec.env.push_back("FAKETIME=" + options_.faketime_spec);
  }
  // This end is a local, unknown to CloseFds, so the code below closes it on both the failing and
  // the normal path.
  int stdin_read = -1;
  if (options_.stdin_pipe) {
    int fds[2];
    // Close-on-exec keeps the write end out of the program. If it held a copy, it would never see
    // end of file on stdin after CloseLocalInput.
    if (pipe2(fds, O_CLOEXEC) != 0) ThrowErrno("pipe2");
    stdin_read = fds[0];
    stdin_write_ = fds[1];
    spec.stdin_fd = stdin_read;
  }
  try {
    // Non-blocking at both ends: the pump reads until the pipe is empty and must not hang there,
    // and Wake must not hang on a full pipe.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) ThrowErrno("pipe2");
    child_ = std::make_unique<host::ChildProcess>(spec);
  } catch (...) {
    CloseFd(stdin_read);
    throw;
  }
  CloseFd(stdin_read);
}

E2eSession::~E2eSession() {
  child_.reset();  // kills and reaps a program that still runs
  {
    std::lock_guard lock(state_mutex_);
    stop_ = true;
  }
  // Without this the pump would notice stop_ only when its poll ran out. The join has to precede
  // CloseFds, since the pump still polls wake_[0] until it returns.
  Wake();
  if (pump_.joinable()) pump_.join();
  CloseFds();
}

// The byte's value is unused; only readability counts. A write that fails because the pipe is full
// loses nothing, as a wake-up is already pending.
void E2eSession::Wake() {
  char byte = 1;
  ssize_t ignored = write(wake_[1], &byte, 1);
  (void)ignored;
}

// Reads until the descriptor would block, and returns whether anything came. fd is the pump's own
// copy of the number: setting it to -1 retires that side from polling without closing the master.
bool E2eSession::ReadAvailable(int& fd, VtScreen& screen) {
  bool got = false;
  char buffer[4096];
  while (fd >= 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      screen.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    fd = -1;  // end of file or EIO: nothing more will come from this side
  }
  return got;
}

void E2eSession::Pump() {
  int console_fd = console_->master();
  int line_fd = line_ ? line_->master() : -1;
  for (;;) {
    uint64_t drain_target = 0;
    bool hang_up = false;
    {
      std::lock_guard lock(state_mutex_);
      if (stop_) return;
      // Takes the newest ticket, so one quiet spell can serve several requests: with 3 requested
      // and 1 done the target is 3. A request 4 that arrives during the poll is left for a later
      // round.
      drain_target = drains_requested_ > drains_done_ ? drains_requested_ : 0;
      hang_up = hangup_requested_ && !hung_up_;
    }
    if (hang_up) {
      // Whatever the program has already sent is collected first, because unread bytes are lost
      // once the master is closed.
      ReadAvailable(line_fd, remote_);
      {
        std::lock_guard lock(fd_mutex_);
        line_->CloseMaster();
        CloseFd(line_slave_);
      }
      line_fd = -1;
      std::lock_guard lock(state_mutex_);
      hung_up_ = true;
      // Counted like output, so that a sleeping WaitUntil wakes and checks its condition again.
      arrivals_++;
      changed_.notify_all();
    }

    // poll skips negative descriptors, so a session without a caller, or a side that has ended,
    // needs no separate case.
    pollfd fds[3] = {{wake_[0], POLLIN, 0}, {console_fd, POLLIN, 0}, {line_fd, POLLIN, 0}};
    // A drain waits for a quiet spell: the pty hands written bytes to the master side a
    // little later than the write returns.
    int timeout = drain_target != 0 ? 50 : 100;
    int ready = poll(fds, 3, timeout);
    // After EINTR the round goes on with all revents still zero. ready is -1 then, not 0, so an
    // interrupted poll does not count as a quiet spell.
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) {
      char sink[64];
      while (read(wake_[0], sink, sizeof sink) > 0) {
      }
    }
    bool got = false;
    // Any event counts, not just POLLIN: a hang-up or error must reach ReadAvailable, which
    // retires the descriptor.
    if (fds[1].revents) got |= ReadAvailable(console_fd, local_);
    if (fds[2].revents) got |= ReadAvailable(line_fd, remote_);
    std::lock_guard lock(state_mutex_);
    if (got) {
      arrivals_++;
      changed_.notify_all();
    } else if (drain_target != 0 && ready == 0) {
      // Reached only when poll timed out with nothing readable. The wake byte sent by Drain itself
      // makes ready 1, so the 50 ms spell is measured in a round after it.
      drains_done_ = drain_target;
      changed_.notify_all();
    }
  }
}

// Takes a ticket number and waits until the pump reports a quiet spell for it. After 5 s it
// returns regardless, so a program that prints without pause cannot hang the test.
void E2eSession::Drain() {
  std::unique_lock lock(state_mutex_);
  uint64_t target = ++drains_requested_;
  lock.unlock();
  Wake();
  lock.lock();
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (drains_done_ < target && !stop_ && std::chrono::steady_clock::now() < deadline)
    changed_.wait_for(lock, 100ms);
}

// The deadline is looked at only when a write makes no progress, so a long text that keeps moving
// is not cut off. A negative fd gives false, unless bytes is empty.
bool E2eSession::WriteAll(int fd, std::string_view bytes) {
  auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!bytes.empty()) {
    if (fd < 0) return false;
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 100);
  }
  return true;
}

bool E2eSession::TypeLocal(std::string_view bytes) {
  std::lock_guard lock(fd_mutex_);
  return WriteAll(options_.stdin_pipe ? stdin_write_ : console_->master(), bytes);
}

// The effect must not be on the screen beforehand, or the first wait succeeds at once. Twelve
// waits of 5 s make up to 60 s, much less if the program has ended.
bool E2eSession::PressLocalAtMenu(std::string_view key, std::string_view effect) {
  for (int round = 0; round < 12; ++round) {
    TypeLocal(key);
    if (WaitForLocal(effect, std::chrono::seconds(5))) return true;
  }
  return false;
}

bool E2eSession::TypeRemote(std::string_view bytes) {
  std::lock_guard lock(fd_mutex_);
  if (!line_) return false;
  return WriteAll(line_->master(), bytes);
}

void E2eSession::CloseLocalInput() {
  std::lock_guard lock(fd_mutex_);
  CloseFd(stdin_write_);
}

// condition runs with state_mutex_ held, so it must not call session methods that lock it, such as
// HangUp or another wait.
bool E2eSession::WaitUntil(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(state_mutex_);
  for (;;) {
    if (condition()) return true;
    if (!child_->Running()) {
      // The program has ended: once its last bytes are in, the answer is final.
      if (!drained_after_exit_) {
        // Drain locks the same mutex. The flag set afterwards makes later waits on an ended
        // program answer without another drain.
        lock.unlock();
        Drain();
        drained_after_exit_ = true;
        lock.lock();
      }
      return condition();
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Noted under the lock the condition was checked with, so output arriving in between cannot be
    // missed.
    uint64_t seen = arrivals_;
    // Capped at 100 ms because the child's exit does not signal changed_; it is noticed on the
    // next turn of the loop.
    auto step = std::min<std::chrono::steady_clock::duration>(deadline - now, 100ms);
    changed_.wait_for(lock, step, [&] { return arrivals_ != seen || stop_; });
  }
}

bool E2eSession::WaitForLocal(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return local_.Contains(text); }, timeout);
}

bool E2eSession::WaitForRemote(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return remote_.Contains(text); }, timeout);
}

// Searches from the beginning of the raw bytes, so a sequence printed earlier matches at once. It
// does not wait for a new occurrence.
bool E2eSession::WaitForLocalRaw(std::string_view bytes, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return local_.Raw().find(bytes) != std::string::npos; }, timeout);
}

bool E2eSession::WaitForRemoteRaw(std::string_view bytes, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return remote_.Raw().find(bytes) != std::string::npos; }, timeout);
}

std::string E2eSession::Dump() const {
  auto tail = [](const std::string& raw) {
    // Counted before escaping, so the printed tail can be longer, and the cut may fall inside an
    // escape sequence.
    constexpr size_t kTail = 400;
    return Printable(raw.size() > kTail ? raw.substr(raw.size() - kTail) : raw);
  };
  std::string out = "\n--- local screen ---\n" + local_.Text();
  out += "--- last local bytes ---\n" + tail(local_.Raw()) + "\n";
  if (line_) {
    out += "--- remote screen ---\n" + remote_.Text();
    out += "--- last remote bytes ---\n" + tail(remote_.Raw()) + "\n";
  }
  return out;
}

void E2eSession::ResizeConsole(unsigned short rows, unsigned short cols) {
  winsize size{};
  size.ws_row = rows;
  size.ws_col = cols;
  std::lock_guard<std::mutex> lock(fd_mutex_);
  // The kernel sends SIGWINCH only when the size really changes, so a test waiting for a redraw
  // has to ask for a different one.
  if (console_slave_ >= 0 && ioctl(console_slave_, TIOCSWINSZ, &size) != 0) {
    ThrowErrno("TIOCSWINSZ");
  }
}

// Only asks; the pump closes the master, because it is the thread that may be polling that
// descriptor. The wait ends after 5 s at the latest, and a repeated call finds hung_up_ set and
// returns.
void E2eSession::HangUp() {
  if (!line_) return;
  std::unique_lock lock(state_mutex_);
  hangup_requested_ = true;
  lock.unlock();
  Wake();
  lock.lock();
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!hung_up_ && std::chrono::steady_clock::now() < deadline) changed_.wait_for(lock, 100ms);
}

std::optional<host::ExitStatus> E2eSession::WaitExit(std::chrono::milliseconds timeout) {
  auto status = child_->WaitExit(timeout);
  // The flag is shared with WaitUntil, so the drain after the exit is paid for once. A timeout
  // leaves it unset.
  if (status && !drained_after_exit_) {
    Drain();
    drained_after_exit_ = true;
  }
  return status;
}

void E2eSession::Kill(int sig) {
  child_->Kill(sig);
}

std::optional<termios> E2eSession::CallerTermios() {
  std::lock_guard lock(fd_mutex_);
  termios t{};
  // On Linux the master reports the settings of the pair's slave side, so this shows what the
  // program has set.
  if (!line_ || line_->master() < 0 || tcgetattr(line_->master(), &t) != 0) return std::nullopt;
  return t;
}

std::optional<termios> E2eSession::ConsoleTermios() {
  std::lock_guard lock(fd_mutex_);
  termios t{};
  if (tcgetattr(console_->master(), &t) != 0) return std::nullopt;
  return t;
}

const std::string& E2eSession::CallerDevice() const {
  // Static because the function returns a reference, which has to stay valid when there is no
  // line.
  static const std::string none;
  return line_ ? line_->slave_path() : none;
}

}  // namespace tac::e2e
