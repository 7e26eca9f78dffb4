#pragma once
// What a running process uses, read from /proc: its child processes, its peak memory and
// its CPU time. Header-only, so that the benchmarks can use it without the test libraries.
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tac::testing {

// A process's child processes (for gvhost: the calls it runs).
inline std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                     "/children");
  for (pid_t pid; list >> pid;) children.push_back(pid);
  return children;
}

// A process's peak resident memory in KB (VmHWM), 0 once it is gone.
inline long PeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return 0;
}

// A process's fields of /proc/PID/stat from the state on (field 3 first), empty once it is gone.
inline std::vector<std::string> StatFields(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::vector<std::string> fields;
  if (text.rfind(')') == std::string::npos) return fields;
  std::istringstream words(text.substr(text.rfind(')') + 2));
  for (std::string word; words >> word;) fields.push_back(word);
  return fields;
}

// A process's niceness as `ps -o ni` shows it (field 19), or nothing once it is gone.
inline std::optional<int> Niceness(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  if (fields.size() < 17) return std::nullopt;
  return std::stoi(fields[16]);
}

// The CPU time a process has used so far (user and system), 0 once it is gone.
inline std::chrono::milliseconds CpuTime(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  if (fields.size() < 13) return std::chrono::milliseconds(0);
  const long ticks = std::stol(fields[11]) + std::stol(fields[12]);  // utime, stime
  return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

}  // namespace tac::testing
