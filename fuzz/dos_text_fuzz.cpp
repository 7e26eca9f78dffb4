// DOS text as a file may hold it: CR LF, LF and a lone CR each end one line, a last line
// without an end counts, a Ctrl-Z ends the text. Checked against a second, plainer
// reading, through the file reader too, and written back and read again.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "records/dos_text.h"

namespace {

std::vector<std::string> PlainReading(std::string text) {
  text = text.substr(0, text.find('\x1a'));
  std::string ends;  // every line end made one LF
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    ends += text[i] == '\r' ? '\n' : text[i];
  }
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < ends.size()) {
    const size_t end = ends.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(ends.substr(start));
      break;
    }
    lines.push_back(ends.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = tac::SplitDosLines(text);
  FUZZ_CHECK(lines == PlainReading(text));
  for (const std::string& line : lines) {
    FUZZ_CHECK(line.find_first_of("\r\n\x1a") == std::string::npos);
  }
  FUZZ_CHECK(tac::SplitDosLines(tac::JoinDosLines(lines)) == lines);

  const std::string path = tac::fuzz::WriteScratchFile("gvtacbrd.txt", text);
  FUZZ_CHECK(tac::ReadDosTextFile(path) == lines);
  FUZZ_CHECK(tac::ReadEditedTextFile(path) == tac::SplitDosLines(tac::WithoutByteOrderMark(text)));
  tac::WriteDosTextFile(path, lines);
  FUZZ_CHECK(tac::ReadDosTextFile(path) == lines);
  return 0;
}
