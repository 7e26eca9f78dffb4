// A flow file of the BSO outbound as a tosser, a crash or a stranger in its group may
// leave it, and each path it names looked up in a scratch outbound that holds a link
// leading out of it: lines come in order, each path bounded and without a line end, the
// lines written back read as the same lines; and a path is found only inside the
// outbound, never through a link, never climbing out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "host/echomail/flow_file.h"
#include "host/echomail/point_outbound.h"

namespace {

using tac::host::AfterSending;
using tac::host::FlowLine;

char PrefixOf(AfterSending after) {
  switch (after) {
    case AfterSending::kDelete:
      return '^';
    case AfterSending::kTruncate:
      return '#';
    case AfterSending::kSkip:
      return '~';
    case AfterSending::kLeave:
      break;
  }
  return '@';
}

// The scratch outbound: out/00010065.pnt/ with a packet, out/sub/, and out/away, a link
// to the directory above the outbound.
const std::string& Outbound() {
  static const std::string root = [] {
    const std::string out = tac::fuzz::ScratchDir() + "/out";
    mkdir(out.c_str(), 0755);
    mkdir((out + "/00010065.pnt").c_str(), 0755);
    mkdir((out + "/sub").c_str(), 0755);
    tac::fuzz::WriteScratchFile("out/00010065.pnt/a.pkt", "packet");
    tac::fuzz::WriteScratchFile("outside.pkt", "outside");
    FUZZ_CHECK(symlink("..", (out + "/away").c_str()) == 0);
    return out;
  }();
  return root;
}

// Where the directory of a found file really is.
std::string RealDirectory(int fd) {
  char link[64];
  char real[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, real, sizeof real - 1);
  FUZZ_CHECK(n > 0);
  return std::string(real, static_cast<size_t>(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<FlowLine> lines = tac::host::ParseFlowFile(text);
  std::string written;
  size_t last = 0;
  for (const FlowLine& line : lines) {
    FUZZ_CHECK(line.number > last);
    last = line.number;
    FUZZ_CHECK(line.path.size() <= tac::host::kLongestFlowLine);
    FUZZ_CHECK(line.path.find('\n') == std::string::npos);
    FUZZ_CHECK(!line.tooLong || line.path.empty());
    if (!line.tooLong) written += std::string(1, PrefixOf(line.after)) + line.path + "\n";
  }
  size_t readBack = 0;
  for (const FlowLine& line : tac::host::ParseFlowFile(written)) {
    while (lines[readBack].tooLong) ++readBack;
    FUZZ_CHECK(line.after == lines[readBack].after && line.path == lines[readBack].path);
    ++readBack;
  }

  const tac::host::PointOutbound outbound(Outbound(), {21, 1, 101, 9});
  static const std::string realRoot = [] {
    const int fd = open(Outbound().c_str(), O_RDONLY | O_DIRECTORY);
    std::string real = RealDirectory(fd);
    close(fd);
    return real;
  }();
  for (size_t i = 0; i < lines.size() && i < 16; ++i) {
    for (const std::string& path : {lines[i].path, Outbound() + "/" + lines[i].path}) {
      std::string why;
      const std::optional<tac::host::TreeFile> found = outbound.Find(path, &why);
      if (!found) {
        FUZZ_CHECK(!why.empty());
        continue;
      }
      const std::string where = RealDirectory(found->directory.get());
      FUZZ_CHECK(where == realRoot || where.starts_with(realRoot + "/"));
      FUZZ_CHECK(found->name != ".." && found->name.find('/') == std::string::npos);
    }
  }
  return 0;
}
