// A tiny program for the harness's own tests, shaped like the real ones: it opens COM1
// raw at 2400 bit/s, puts its console in raw mode, paints a coloured greeting, reports
// every byte that arrives on either side, echoes the caller's bytes back, and on a
// hang-up or the key q restores both terminals and ends. With --idle-minute its waits
// last a minute each and every one that passes without input says so, with the seconds
// its own clock has counted since the start.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace {

void Put(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    } else {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool idle_minutes = argc > 1 && std::string(argv[1]) == "--idle-minute";
  const time_t start = time(nullptr);
  int line = open("COM1", O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (line < 0) {
    Put(1, "NO COM1\r\n");
    return 2;
  }
  termios line_saved{};
  termios console_saved{};
  tcgetattr(line, &line_saved);
  bool console_tty = tcgetattr(0, &console_saved) == 0;
  termios raw = line_saved;
  cfmakeraw(&raw);
  cfsetspeed(&raw, B2400);
  tcsetattr(line, TCSANOW, &raw);
  if (console_tty) {
    termios keys = console_saved;
    cfmakeraw(&keys);
    tcsetattr(0, TCSANOW, &keys);
  }
  Put(1, "\033[2J\033[3;5H\033[0;1;33;44mReady\033[0m\r\n");
  Put(line, "\033[0;1;36;40mHello caller\r\n");

  int code = 0;
  for (bool running = true; running;) {
    pollfd fds[2] = {{line, POLLIN, 0}, {0, POLLIN, 0}};
    int ready = poll(fds, 2, idle_minutes ? 60000 : 100);
    if (ready < 0 && errno != EINTR) break;
    if (ready == 0 && idle_minutes) {
      Put(1, "IDLE MINUTE " + std::to_string(time(nullptr) - start) + "\r\n");
    }
    char buffer[256];
    if (fds[0].revents) {
      ssize_t n = read(line, buffer, sizeof buffer);
      if (n > 0) {
        std::string bytes(buffer, static_cast<size_t>(n));
        Put(line, bytes);
        Put(1, "remote:" + bytes + "\r\n");
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        Put(1, "CARRIER LOST\r\n");
        running = false;
      }
    }
    if (fds[1].revents) {
      ssize_t n = read(0, buffer, sizeof buffer);
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == 'q') {
          running = false;
          code = 3;
        } else {
          Put(1, std::string("key:") + buffer[i] + "\r\n");
        }
      }
      if (n == 0) running = false;
    }
  }
  tcsetattr(line, TCSANOW, &line_saved);
  if (console_tty) tcsetattr(0, TCSANOW, &console_saved);
  close(line);
  Put(1, "BYE\r\n");
  return code;
}
