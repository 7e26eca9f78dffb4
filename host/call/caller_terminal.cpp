#include "host/call/caller_terminal.h"

#include <utility>

#include "transport/charset_probe.h"

namespace tac::host {

CharsetChoice ChooseCharset(CallerCharset wanted, transport::Transport& caller, int cancel) {
  CharsetChoice choice;
  choice.Utf8 = wanted == CallerCharset::kUtf8;
  if (wanted != CallerCharset::kAuto) return choice;
  transport::ProbeResult probe = transport::ProbeCharset(caller, cancel);
  choice.Asked = true;
  choice.Ended = probe.Ended;
  choice.Utf8 = probe.Found == transport::Charset::kUtf8;
  choice.TypedAhead = std::move(probe.Typed);
  return choice;
}

std::string CallerTerminal::FromCaller(std::string keys) {
  if (keys.empty() || !utf8_) return keys;
  return charset_.FromCaller(keys);
}

std::string CallerTerminal::Typed(std::string_view bytes, Clock::time_point now) {
  return FromCaller(keys_.Normalise(bytes, now));
}

std::string CallerTerminal::Release(Clock::time_point now) {
  return FromCaller(keys_.Release(now));
}

std::string CallerTerminal::Shown(std::string_view bytes) const {
  return utf8_ ? charset_.ToCaller(bytes) : std::string(bytes);
}

}  // namespace tac::host
