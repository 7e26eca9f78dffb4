#include "host/echomail/flow_file.h"

namespace tac::host {
namespace {

AfterSending AfterOf(char prefix) {
  switch (prefix) {
    case '^':
    case '-':
      return AfterSending::kDelete;
    case '#':
      return AfterSending::kTruncate;
    case '~':
    case '!':
      return AfterSending::kSkip;
    default:
      return AfterSending::kLeave;
  }
}

bool IsPrefix(char c) {
  return c == '^' || c == '-' || c == '#' || c == '~' || c == '!' || c == '@';
}

}  // namespace

std::vector<FlowLine> ParseFlowFile(std::string_view text) {
  std::vector<FlowLine> lines;
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    if (line.empty()) continue;
    FlowLine flow;
    flow.number = number;
    if (IsPrefix(line.front())) {
      flow.after = AfterOf(line.front());
      line.remove_prefix(1);
    }
    if (line.size() > kLongestFlowLine) {
      flow.tooLong = true;
    } else {
      flow.path = line;
    }
    lines.push_back(std::move(flow));
  }
  return lines;
}

}  // namespace tac::host
