#include "host/call/caller_charset.h"

#include <cstdint>
#include <map>

#include "console/cp437.h"

namespace tac::host {
namespace {

const std::map<char32_t, char>& UnicodeToCp437() {
  static const std::map<char32_t, char> table = [] {
    std::map<char32_t, char> t;
    for (int byte = 128; byte < 256; ++byte) {
      t.emplace(Cp437ToUnicode(static_cast<uint8_t>(byte)), static_cast<char>(byte));
    }
    return t;
  }();
  return table;
}

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that cannot lead one.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string NameInCp437(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    auto lead = static_cast<unsigned char>(name[i]);
    if (lead < 128) {
      out.push_back(name[i++]);
      continue;
    }
    size_t length = SequenceLength(lead);
    if (length == 0 || i + length > name.size()) return std::string(name);
    char32_t code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(name[i + k]);
      if ((next & 0xC0) != 0x80) return std::string(name);
      code = (code << 6) | (next & 0x3F);
    }
    auto found = UnicodeToCp437().find(code);
    out.push_back(found != UnicodeToCp437().end() ? found->second : '?');
    i += length;
  }
  return out;
}

std::string Utf8Caller::ToCaller(std::string_view cp437) const {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 128) {
      out.push_back(c);
    } else {
      out += DrawGlyph(byte, true);
    }
  }
  return out;
}

std::string Utf8Caller::FromCaller(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    if (pending_.empty()) {
      if (byte < 128) {
        out.push_back(c);
      } else if (SequenceLength(byte) != 0) {
        pending_.push_back(c);
      }
      continue;
    }
    if ((byte & 0xC0) != 0x80) {  // a broken sequence: drop it and start again here
      pending_.clear();
      if (byte < 128)
        out.push_back(c);
      else if (SequenceLength(byte) != 0)
        pending_.push_back(c);
      continue;
    }
    pending_.push_back(c);
    size_t length = SequenceLength(static_cast<unsigned char>(pending_[0]));
    if (pending_.size() < length) continue;
    char32_t code = static_cast<unsigned char>(pending_[0]) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
      code = (code << 6) | (static_cast<unsigned char>(pending_[i]) & 0x3F);
    }
    pending_.clear();
    auto found = UnicodeToCp437().find(code);
    if (found != UnicodeToCp437().end()) out.push_back(found->second);
  }
  return out;
}

}  // namespace tac::host
