#include "records/status_record.h"

#include <algorithm>

#include "records/byte_fields.h"

namespace tac {

StatusRecord DecodeStatus(std::span<const uint8_t> bytes) {
  std::array<uint8_t, StatusRecord::kSize> b{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), b.size()), b.begin());
  StatusRecord r;
  r.Author = GetTextField(b, 0, 30);
  r.NameShown = b[30];
  r.Expired = b[31];
  r.TimesShown = GetInt16(b, 32);
  r.FirstSeen = b[34];
  r.Spare = b[35];
  r.MsgPresent = b[36];
  r.LineCount = GetInt16(b, 37);
  return r;
}

std::array<uint8_t, StatusRecord::kSize> EncodeStatus(const StatusRecord& r) {
  std::array<uint8_t, StatusRecord::kSize> b{};
  PutRawField(b, 0, 30, r.Author);
  b[30] = r.NameShown;
  b[31] = r.Expired;
  PutInt16(b, 32, r.TimesShown);
  b[34] = r.FirstSeen;
  b[35] = r.Spare;
  b[36] = r.MsgPresent;
  PutInt16(b, 37, r.LineCount);
  return b;
}

}  // namespace tac
