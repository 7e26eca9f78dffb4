#include "tests/e2e/host/board_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "host/files/user_index_file.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac::e2e {

void SaveThroughDoor(const std::string& nodeDir, int node, const std::string& caller,
                     const std::string& line, bool secret) {
  const std::string kMenu = "Q]  Abort and quit back to BBS";
  std::vector<std::string> info(21, "x");
  info[0] = std::to_string(node);
  info[1] = caller;
  info[4] = "0";  // a local session: the keys come from the console
  info[5] = "0";
  info[6] = "30";
  info[9] = "TRUE";
  info[10] = "10";
  info[20] = "FALSE";
  std::string bytes;
  for (const std::string& text : info) bytes += text + "\r\n";
  testing::WriteFileBytes(nodeDir + "/GVDOORS.DAT", bytes);

  e2e::E2eOptions options;
  options.program = "gvtacbrd";
  options.args = {"GVDOORS.DAT"};
  options.work_dir = nodeDir;
  e2e::E2eSession s(options);
  ASSERT_TRUE(s.WaitForLocal(kMenu)) << s.Dump();
  s.TypeLocal("e");
  ASSERT_TRUE(s.WaitForLocal("Line 1:")) << s.Dump();
  s.TypeLocal(line + "\r");
  ASSERT_TRUE(s.WaitForLocal("Line 2:")) << s.Dump();
  s.TypeLocal("/M\r");
  ASSERT_TRUE(s.WaitForLocal(kMenu)) << s.Dump();
  s.TypeLocal("s");
  ASSERT_TRUE(s.WaitForLocal("Do you want to save this message? (Y/N)")) << s.Dump();
  s.TypeLocal("y");
  ASSERT_TRUE(s.WaitForLocal("post secretly")) << s.Dump();
  s.TypeLocal(secret ? "y" : "n");
  ASSERT_TRUE(s.WaitForLocal("Message saved")) << s.Dump();
  ASSERT_TRUE(s.WaitForLocal(kMenu)) << s.Dump();
  s.Kill(SIGTERM);
  ASSERT_TRUE(s.WaitExit().has_value());
}

std::string LogonScreen(const std::string& nodeDir) {
  E2eOptions options;
  options.program = "tacshowr";
  options.work_dir = nodeDir;
  E2eSession viewer(options);
  EXPECT_TRUE(viewer.WaitForLocal("Press any key to continue...")) << viewer.Dump();
  const std::string shown = viewer.LocalScreen().Text();
  viewer.TypeLocal("x");
  EXPECT_TRUE(ExitedWith(viewer.WaitExit(), 0)) << viewer.Dump();
  return shown;
}

Outcome RunGvhost(const std::vector<std::string>& args, const std::string& asUser) {
  int out = open("gvhost.out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err = open("gvhost.err", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  host::ChildSpec spec;
  if (!asUser.empty()) {
    // The user's own group, by number: a group of the user's name need not exist.
    const passwd* user = getpwnam(asUser.c_str());
    const std::string group = user ? std::to_string(user->pw_gid) : asUser;
    spec.argv = {"/usr/bin/setpriv", "--reuid=" + asUser, "--regid=" + group, "--clear-groups"};
  }
  spec.argv.push_back(ProgramPath("gvhost"));
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.stdout_fd = out;
  spec.stderr_fd = err;
  Outcome run;
  {
    host::ChildProcess gvhost(spec);
    run.status = gvhost.WaitExit(std::chrono::seconds(10));
  }
  close(out);
  close(err);
  run.out = testing::ReadFileBytes("gvhost.out");
  run.err = testing::ReadFileBytes("gvhost.err");
  return run;
}

void WriteBoard(const std::string& dir, const BoardSetup& setup) {
  ConfigRecord config = testing::SampleConfig();
  config.BbsName = FixedText("Test BBS", 60);
  config.ShowLimit = 3;
  config.AllowSecret = 'N';
  config.IdleMinutes = 5;
  config.MaxLines = 5;
  config.Telegrams = setup.Telegrams ? 'Y' : 'N';
  config.WorkPath = FixedText(setup.WorkPath, 60);
  config.DisplayPath = FixedText(setup.DisplayPath, 60);
  testing::WriteConfigFile(dir + "/gvtacbrd.cfg", config);
  testing::WriteStatusFile(dir + "/gvtacbrd.dat", StatusRecord{});
  if (!setup.Users.empty()) {
    std::string index;
    for (const std::string& name : setup.Users) {
      auto record = host::EncodeUserRecord(name);
      index.append(reinterpret_cast<const char*>(record.data()), record.size());
    }
    testing::WriteFileBytes(dir + "/" + setup.WorkPath + "/GVUSERS.PTR", index);
  }
}

void WriteMessage(const std::string& dir, const std::string& line, const std::string& author) {
  StatusRecord status;
  status.Author = author + std::string(30 - author.size(), ' ');
  status.NameShown = 1;
  status.MsgPresent = 1;
  status.LineCount = 1;
  testing::WriteStatusFile(dir + "/gvtacbrd.dat", status);
  testing::WriteFileBytes(dir + "/gvtacbrd.txt", line + "\r\n");
}

std::string Door32Sys(int node, int commType, int handle, const std::string& alias,
                      const std::string& bbs, const std::string& timeLeft, const std::string& end) {
  const std::vector<std::string> lines = {std::to_string(commType),
                                          std::to_string(handle),
                                          "38400",
                                          bbs,
                                          "7",
                                          "Ann Lee",
                                          alias,
                                          "20",
                                          timeLeft,
                                          "1",
                                          std::to_string(node)};
  std::string file;
  for (const std::string& line : lines) file += line + end;
  return file;
}

bool ReadRound(int fd, std::string& seen, int waitMs) {
  pollfd in{fd, POLLIN, 0};
  if (poll(&in, 1, waitMs) <= 0) return true;
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) seen.append(buffer, static_cast<size_t>(n));
  return n > 0 || (n < 0 && errno == EAGAIN);
}

bool ReadUntil(int fd, std::string& seen, const std::string& text) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (seen.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end || !ReadRound(fd, seen, 100)) return false;
  }
  return true;
}

std::string ReadToEnd(int fd) {
  std::string seen;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end && ReadRound(fd, seen, 100)) {
  }
  return seen;
}

std::vector<pid_t> ProcessesInDir(const std::string& dir) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path() / "cwd", ignored) != dir) continue;
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") == std::string::npos) found.push_back(std::stoi(name));
  }
  return found;
}

int ProcessesIn(const std::string& dir) {
  return static_cast<int>(ProcessesInDir(dir).size());
}

}  // namespace tac::e2e
