// The message's web page as a browser shows it: a headless Chromium opens the page gvhost
// wrote for a secret message holding markup and box characters, and the page it builds
// shows all of it as text, runs no script and names no author.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/child_process.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using testing::ReadFileBytes;

const char* const kChromium = "/usr/bin/chromium";

// Chromium with the flags that keep it to the one local page: no network of its own, no
// profile but a fresh one, no sandbox only where it cannot have one (as root).
host::ExitStatus RunChromium(const std::string& dir, std::vector<std::string> args,
                             const std::string& output) {
  host::ChildSpec spec;
  spec.argv = {kChromium,
               "--headless",
               "--disable-gpu",
               "--disable-quic",
               "--no-first-run",
               "--disable-background-networking",
               "--disable-component-update",
               "--disable-sync",
               "--user-data-dir=" + dir + "/profile-" + std::to_string(args.size())};
  if (geteuid() == 0) spec.argv.push_back("--no-sandbox");
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open((output + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  spec.stdout_fd = out;
  spec.stderr_fd = err;
  std::optional<host::ExitStatus> status;
  {
    host::ChildProcess chromium(spec);
    status = chromium.WaitExit(std::chrono::seconds(90));
  }
  close(out);
  close(err);
  EXPECT_TRUE(status.has_value()) << "chromium did not end";
  return status.value_or(host::ExitStatus{});
}

TEST(WebPage, ABrowserShowsASecretMessageOfMarkupAndBoxesAsText) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "Debian's chromium is not installed";
  testing::TempDir dir;
  ConfigRecord config;
  config.BbsName = FixedText("Night Owl BBS", 60);
  config.ShowLimit = 5;
  config.MaxLines = 5;
  config.UseDefault = 'N';
  testing::BoardFiles{}
      .Config(config)
      .Status(testing::PresentMessage("Secret Sam", false, 4))
      .Text({"<script>alert(1)</script>", "\xC9\xCD\xCD\xCD\xBB  \"q\" 'a' & \x01",
             "\xBA</pre><b>bold</b>\xBA", "\xC8\xCD\xCD\xCD\xBC"});
  const e2e::Outcome shown =
      e2e::RunGvhost({"message", "show", "--format", "html", "--output", "page.html"});
  ASSERT_TRUE(e2e::ExitedWith(shown.status, 0)) << shown.err;
  const std::string page = ReadFileBytes("page.html");
  EXPECT_EQ(page.find("Secret Sam"), std::string::npos) << page;
  EXPECT_EQ(page.find("<script"), std::string::npos) << page;

  const std::string url = "file://" + dir.path() + "/page.html";
  RunChromium(dir.path(), {"--dump-dom", url}, "dom.html");
  const std::string dom = ReadFileBytes("dom.html");
  // The text as text: the markup escaped inside the message, the box drawn in Unicode.
  EXPECT_NE(dom.find("<pre class=\"message\">&lt;script&gt;alert(1)&lt;/script&gt;\n"
                     "╔═══╗  \"q\" 'a' &amp; ☺\n"
                     "║&lt;/pre&gt;&lt;b&gt;bold&lt;/b&gt;║\n"
                     "╚═══╝</pre>"),
            std::string::npos)
      << dom << ReadFileBytes("dom.html.err");
  // No script element came of it, so nothing could run; no element but the page's own.
  EXPECT_EQ(dom.find("<script"), std::string::npos) << dom;
  EXPECT_EQ(dom.find("<b>"), std::string::npos) << dom;
  // The secret author is not on the page: the viewer's mark stands in.
  EXPECT_EQ(dom.find("Secret Sam"), std::string::npos) << dom;
  EXPECT_NE(dom.find("This message was sent by: <span class=\"author\">" + std::string(10, '?') +
                     "</span>"),
            std::string::npos)
      << dom;

  // And the page drawn: a screenshot of it.
  RunChromium(dir.path(),
              {"--screenshot=" + dir.path() + "/page.png", "--window-size=800,420", url},
              "shot.txt");
  const std::string png = ReadFileBytes("page.png");
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_GT(png.size(), 2000u);
  if (const char* keep = std::getenv("TACBOARD_KEEP_SCREENSHOT")) {
    std::filesystem::copy_file("page.png", keep, std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace tac
