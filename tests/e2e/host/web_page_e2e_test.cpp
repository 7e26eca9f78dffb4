// The message's web page as a browser shows it: a headless Chromium opens the page gvhost
// wrote for a secret message holding markup and box characters, and the page it builds
// shows all of it as text, runs no script and names no author.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/call/child_process.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/board_files.h"
#include "tests/support/png_image.h"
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

// A board that shows no default message.
ConfigRecord NightOwlConfig() {
  ConfigRecord config;
  config.BbsName = FixedText("Night Owl BBS", 60);
  config.ShowLimit = 5;
  config.MaxLines = 5;
  config.UseDefault = 'N';
  return config;
}

TEST(WebPage, ABrowserShowsASecretMessageOfMarkupAndBoxesAsText) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "Debian's chromium is not installed";
  testing::TempDir dir;
  testing::BoardFiles{}
      .Config(NightOwlConfig())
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

// Where pixels of one colour lie in a screenshot: their bounds, and how many there are.
struct Patch {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int count = 0;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Patch FindColour(const testing::PngImage& image, testing::Pixel colour, int top = 0,
                 int bottom = 1 << 30) {
  Patch patch;
  for (int y = std::max(top, 0); y < std::min(bottom + 1, image.height); ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) != colour) continue;
      patch.left = std::min(patch.left, x);
      patch.right = std::max(patch.right, x);
      patch.top = std::min(patch.top, y);
      patch.bottom = std::max(patch.bottom, y);
      ++patch.count;
    }
  }
  return patch;
}

std::optional<testing::PngImage> Screenshot(const std::string& dir, const std::string& url,
                                            const std::string& name, const std::string& size) {
  RunChromium(
      dir, {"--hide-scrollbars", "--screenshot=" + dir + "/" + name, "--window-size=" + size, url},
      name + ".txt");
  return testing::ReadPng(ReadFileBytes(dir + "/" + name));
}

constexpr testing::Pixel kYellow{0xFF, 0xFF, 0x55};
constexpr testing::Pixel kBlueMadeReadable{0x5F, 0x5F, 0xFF};
constexpr testing::Pixel kRed{0xAA, 0x00, 0x00};
constexpr testing::Pixel kMagentaMadeReadable{0xFF, 0x55, 0xFF};

// A message of colour codes, as a sysop pastes ANSI art: in a browser the cells are in
// the colours a caller's terminal shows (the dark ones bright enough to read on black),
// no code is shown as text, and the drawing keeps its lines on a narrow screen.
TEST(WebPage, ABrowserDrawsTheColourCodesAsCallersSeeThemAndKeepsTheArtsLines) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "Debian's chromium is not installed";
  testing::TempDir dir;
  const std::string block10(10, '\xDB');
  // Blocks and blanks, as drawings are: a browser may wrap such a line at its blanks.
  std::string art = "\x1b[35m";
  for (int i = 0; i < 6; ++i) art += std::string(9, '\xDB') + (i < 5 ? " " : "");
  testing::BoardFiles{}
      .Config(NightOwlConfig())
      .Status(testing::PresentMessage("Ann Lee", true, 3))
      .Text({art,
             "\x1b[1;33m" + block10 + "\x1b[0;34m" + block10 + "\x1b[41m" + std::string(10, ' ') +
                 "\x1b[0m",
             "\x1b[2J\x1b[?25lend"});
  const e2e::Outcome shown =
      e2e::RunGvhost({"message", "show", "--format", "html", "--output", "page.html"});
  ASSERT_TRUE(e2e::ExitedWith(shown.status, 0)) << shown.err;
  const std::string url = "file://" + dir.path() + "/page.html";
  RunChromium(dir.path(), {"--dump-dom", url}, "dom.html");
  const std::string dom = ReadFileBytes("dom.html");
  EXPECT_EQ(dom.find("[1;33m"), std::string::npos) << dom;
  EXPECT_EQ(dom.find("\u2190"), std::string::npos) << dom;
  EXPECT_NE(dom.find(">end</span></pre>"), std::string::npos) << dom;

  // On a wide screen: ten cells each of yellow (bold brown), blue made readable and red
  // background, side by side on one line.
  const std::optional<testing::PngImage> wide = Screenshot(dir.path(), url, "wide.png", "800,420");
  ASSERT_TRUE(wide.has_value());
  const Patch yellow = FindColour(*wide, kYellow);
  ASSERT_GT(yellow.count, 200) << "no yellow cells";
  const Patch blue = FindColour(*wide, kBlueMadeReadable, yellow.top, yellow.bottom);
  const Patch red = FindColour(*wide, kRed, yellow.top - 4, yellow.bottom + 4);
  ASSERT_GT(blue.count, 200) << "no blue cells beside the yellow ones";
  ASSERT_GT(red.count, 200) << "no red background beside them";
  EXPECT_LT(yellow.right, blue.left);
  EXPECT_LE(blue.right, red.left + 1);
  EXPECT_NEAR(blue.width(), yellow.width(), 3);
  EXPECT_NEAR(red.width(), yellow.width(), 3);
  // The dark colours themselves are nowhere: too dark to read on black.
  EXPECT_EQ(FindColour(*wide, {0x00, 0x00, 0xAA}).count, 0);
  EXPECT_EQ(FindColour(*wide, {0xAA, 0x00, 0xAA}).count, 0);
  EXPECT_EQ(FindColour(*wide, {0xAA, 0x55, 0x00}).count, 0);

  // On a 300 pixel screen the magenta line of 59 cells stays one line, running off the right
  // edge (the block scrolls), rather than wrapping into three.
  const std::optional<testing::PngImage> narrow =
      Screenshot(dir.path(), url, "narrow.png", "300,600");
  ASSERT_TRUE(narrow.has_value());
  const Patch magenta = FindColour(*narrow, kMagentaMadeReadable);
  ASSERT_GT(magenta.count, 200) << "no magenta cells";
  const Patch line = FindColour(*wide, kMagentaMadeReadable);
  EXPECT_EQ(magenta.height(), line.height());
  EXPECT_GE(magenta.right, narrow->width - 30);
  if (const char* keep = std::getenv("TACBOARD_KEEP_SCREENSHOT")) {
    std::filesystem::copy_file(dir.path() + "/narrow.png", std::string(keep) + ".narrow.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dir.path() + "/wide.png", std::string(keep) + ".wide.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace tac
