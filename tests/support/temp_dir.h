#pragma once
// A scratch directory for one test, made the current directory while it lives, and
// small helpers for file contents.
#include <cstdint>
#include <string>
#include <vector>

namespace tac::testing {

class TempDir {
 public:
  TempDir();   // creates the directory and changes into it
  ~TempDir();  // changes back and removes it with everything in it
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::vector<std::string> ListDirectory(const std::string& path);

}  // namespace tac::testing
