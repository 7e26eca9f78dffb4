#include "host/files/coloured_html.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "host/files/page_colours.h"
#include "records/cp437_text.h"

namespace tac::host {
namespace {

constexpr char kEsc = '\x1b';
constexpr size_t kScreenWidth = 80;
// Larger numbers mean nothing more to a terminal; they are held at this.
constexpr int kLargestParameter = 9999;

// What SGR sets: the colours by the PC's numbers (backgrounds 8-15 from the codes
// 100-107 of today's terminals) and the looks.
struct Attributes {
  int text = ColourNumber(PcColour::kLightGrey);
  int background = ColourNumber(PcColour::kBlack);
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

// The <span> that draws text of `a` on the page.
std::string Tag(const Attributes& a) {
  int text = a.bold ? a.text | 8 : a.text;
  int background = a.background;
  if (a.reverse) std::swap(text, background);
  std::string style = "color:" + CssColour(ReadableRgb(static_cast<PcColour>(text),
                                                       static_cast<PcColour>(background)));
  if (background != 0)
    style += ";background:" + CssColour(PcRgb(static_cast<PcColour>(background)));
  if (a.underline) style += ";text-decoration:underline";
  return "<span style=\"" + style + "\"" + (a.blink ? " class=\"blink\"" : "") + ">";
}

// The PC's number of each of ANSI's eight colours (black, red, green, yellow, blue,
// magenta, cyan, white).
constexpr int kPcNumber[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// An SGR's parameters: numbers split at ';', an empty one 0, one with sub-parameters
// (':') -1, which no code has.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> out{0};
  for (char c : text) {
    int& last = out.back();
    if (c == ';') {
      out.push_back(0);
    } else if (c == ':') {
      last = -1;
    } else if (c >= '0' && c <= '9' && last >= 0) {
      last = std::min(last * 10 + (c - '0'), kLargestParameter);
    }
  }
  return out;
}

void ApplySgr(Attributes& a, const std::vector<int>& codes) {
  for (size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) {
      // The terminal's own colours, a PC's light grey on black.
      a = Attributes{};
    } else if (code == 1 || code == 22) {
      a.bold = code == 1;
    } else if (code == 4 || code == 24) {
      a.underline = code == 4;
    } else if (code == 5 || code == 6 || code == 25) {
      a.blink = code != 25;
    } else if (code == 7 || code == 27) {
      a.reverse = code == 7;
    } else if (code >= 30 && code <= 37) {
      a.text = kPcNumber[code - 30];
    } else if (code == 39) {
      a.text = Attributes{}.text;
    } else if (code >= 40 && code <= 47) {
      a.background = kPcNumber[code - 40];
    } else if (code == 49) {
      a.background = Attributes{}.background;
    } else if (code >= 90 && code <= 97) {
      a.text = kPcNumber[code - 90] + 8;
    } else if (code >= 100 && code <= 107) {
      a.background = kPcNumber[code - 100] + 8;
    } else if ((code == 38 || code == 48) && i + 1 < codes.size()) {
      // A colour beyond the PC's sixteen: its numbers are skipped, not read as codes.
      const int form = codes[i + 1];
      if (form == 5) i += 2;
      if (form == 2) i += 4;
    }
  }
}

// One line of the page's <pre>: the characters, each in the span of its attributes; the
// span changed only where they change.
class LineWriter {
 public:
  LineWriter(std::string& out, const std::string& plainTag) : out_(out), plainTag_(plainTag) {}
  ~LineWriter() {
    if (!open_.empty()) out_ += "</span>";
  }
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  void Put(const std::string& tag, char byte) {
    const std::string& wanted = tag == plainTag_ ? kNone : tag;
    if (wanted != open_) {
      if (!open_.empty()) out_ += "</span>";
      open_ = wanted;
      out_ += open_;
    }
    out_ += HtmlText(std::string_view(&byte, 1));
    ++column_;
  }

  size_t column() const { return column_; }

 private:
  static inline const std::string kNone;
  std::string& out_;
  const std::string& plainTag_;
  std::string open_;
  size_t column_ = 0;
};

bool IsParameter(char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediate(char c) {
  return c >= 0x20 && c <= 0x2F;
}

// The escape sequence at `start` (an ESC) of `line` read and acted on; where the text
// goes on after it. A sequence broken off by a byte no sequence holds ends before it.
size_t Escape(std::string_view line, size_t start, Attributes& a, LineWriter& writer) {
  const size_t n = line.size();
  size_t i = start + 1;
  if (i == n) return n;
  const char kind = line[i++];
  if (kind == '[') {
    const size_t first = i;
    while (i < n && IsParameter(line[i])) ++i;
    const std::string_view parameters = line.substr(first, i - first);
    const size_t last = i;
    while (i < n && IsIntermediate(line[i])) ++i;
    if (i == n) return n;
    const char final = line[i];
    if (final < 0x40 || final > 0x7E) return i;
    // Private sequences (a parameter byte from '<' to '?') and ones with intermediate
    // bytes are some terminal's own: dropped.
    const bool plain = last == i && parameters.find_first_of("<=>?") == std::string_view::npos;
    if (plain && final == 'm') ApplySgr(a, Parameters(parameters));
    if (plain && final == 'C') {
      const int count = std::max(Parameters(parameters).front(), 1);
      const size_t room = kScreenWidth - std::min(writer.column(), kScreenWidth);
      // The cursor moves on over the screen as it was cleared: blanks without colour.
      for (size_t k = 0; k < std::min(static_cast<size_t>(count), room); ++k) {
        writer.Put({}, ' ');
      }
    }
    return i + 1;
  }
  if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
    // A control string, to its end (BEL or ESC \); another ESC starts a new sequence.
    while (i < n) {
      if (line[i] == '\a') return i + 1;
      if (line[i] == kEsc) return i + 1 < n && line[i + 1] == '\\' ? i + 2 : i;
      ++i;
    }
    return n;
  }
  --i;
  while (i < n && IsIntermediate(line[i])) ++i;
  if (i == n) return n;
  return line[i] >= 0x30 && line[i] <= 0x7E ? i + 1 : i;
}

}  // namespace

const char* const kBlinkStyle =
    ".blink{animation:blink 1.1s step-end infinite}@keyframes blink{50%{color:transparent}}"
    "@media (prefers-reduced-motion:reduce){.blink{animation:none}}";

std::string HtmlText(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') {
      out.push_back(c);
    } else {
      char reference[16];
      std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(Cp437Glyph(byte)));
      out += reference;
    }
  }
  return out;
}

std::string ColouredHtml(const std::vector<std::string>& lines, PcColour colour) {
  Attributes a;
  a.text = ColourNumber(colour) & 15;
  const std::string plainTag = Tag(a);
  std::string out;
  for (size_t l = 0; l < lines.size(); ++l) {
    if (l > 0) out += "\n";
    const std::string_view line = lines[l];
    LineWriter writer(out, plainTag);
    std::string tag = Tag(a);
    for (size_t i = 0; i < line.size();) {
      if (line[i] == kEsc) {
        i = Escape(line, i, a, writer);
        tag = Tag(a);
      } else {
        writer.Put(tag, line[i++]);
      }
    }
  }
  return out;
}

}  // namespace tac::host
