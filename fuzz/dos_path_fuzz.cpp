// DOS names as a configuration, a command line or a host may give them, resolved in a
// small scratch tree (names that climb out with ".." are left out, so the run stays in
// it and quick). A name resolves the same with "\" or "/", with or without a drive
// letter, stays inside the tree, and a part that exists in another letter case is found.
// A "*.bbs" listing holds only regular files with that extension.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "records/byte_fields.h"
#include "records/dos_path.h"

namespace {

const std::string& Tree() {
  static const std::string root = [] {
    const std::string dir = tac::fuzz::ScratchDir() + "/tree";
    for (const char* sub : {"", "/Work", "/work", "/Display", "/Display/Sub.BBS"}) {
      FUZZ_CHECK(mkdir((dir + sub).c_str(), 0755) == 0);
    }
    for (const char* file : {"Work/GVUSERS.PTR", "work/callers.tmp", "Display/12.BBS",
                             "Display/7.bbs", "Display/notes.txt", "gvtacbrd.CFG"}) {
      tac::fuzz::WriteScratchFile(std::string("tree/") + file, "x");
    }
    FUZZ_CHECK(symlink("Display", (dir + "/Link").c_str()) == 0);
    return dir;
  }();
  return root;
}

bool ClimbsOut(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  size_t start = 0;
  for (;;) {
    const size_t end = name.find('/', start);
    if (name.substr(start, end == std::string::npos ? end : end - start) == "..") return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& tree = Tree();
  tac::fuzz::InputReader input(data, size);
  const std::string extension = input.Text(input.Byte() % 5);
  const std::string name = input.Rest();
  if (ClimbsOut(name) || name.find('\0') != std::string::npos) return 0;

  const std::string resolved = tac::ResolveDosName(tree + "/" + name);
  FUZZ_CHECK(resolved.starts_with(tree));
  FUZZ_CHECK(resolved.size() == tree.size() || resolved[tree.size()] == '/');

  std::string dosTree = tree;
  std::replace(dosTree.begin(), dosTree.end(), '/', '\\');
  FUZZ_CHECK(tac::ResolveDosName("C:" + dosTree + "\\" + name) == resolved);
  FUZZ_CHECK(tac::ResolveDosName("z:" + tree + "/" + name) == resolved);

  // In upper case the name still finds what it found: each part of the tree is the only
  // one of its spelling, but for Work and work, where the upper-cased name takes the first.
  if (Exists(resolved) && tac::UpperCase(name).find("WORK") == std::string::npos) {
    FUZZ_CHECK(tac::ResolveDosName(tree + "/" + tac::UpperCase(name)) == resolved);
  }

  if (extension.find('\0') == std::string::npos) {
    for (const std::string& listed : tac::ListByExtension(dosTree + "\\DISPLAY", extension)) {
      FUZZ_CHECK(listed == "12.BBS" || listed == "7.bbs" || listed == "notes.txt");
      FUZZ_CHECK(tac::UpperCase(listed.substr(listed.rfind('.') + 1)) == tac::UpperCase(extension));
    }
  }
  return 0;
}
