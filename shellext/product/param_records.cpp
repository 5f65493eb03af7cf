#include "shellext/product/param_records.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace orvelline {

ParamRecords SplitParamRecords(std::span<const uint8_t> file) {
  ParamRecords records;
  while (records.count < kMaxParamRecords && file.size() >= sizeof(ParamRecordPrefix)) {
    ParamRecordPrefix prefix;
    std::memcpy(&prefix, file.data(), sizeof prefix);
    file = file.subspan(sizeof prefix);
    if (prefix.length < 0 || static_cast<size_t>(prefix.length) > file.size()) break;
    records.items[records.count++] = file.first(prefix.length);
    file = file.subspan(prefix.length);
  }
  return records;
}

bool ParseParamNumber(std::span<const uint8_t> record, int& value) {
  size_t at = 0;
  // The blanks that the runtime's scanner skips.
  constexpr std::string_view kBlanks = " \t\n\v\f\r";
  while (at < record.size() && kBlanks.find(static_cast<char>(record[at])) != kBlanks.npos) ++at;
  const bool negative = at < record.size() && record[at] == '-';
  if (at < record.size() && (record[at] == '-' || record[at] == '+')) ++at;
  if (at == record.size() || record[at] < '0' || record[at] > '9') return false;
  int64_t magnitude = 0;
  for (; at < record.size() && record[at] >= '0' && record[at] <= '9'; ++at) {
    magnitude = std::min<int64_t>(magnitude * 10 + (record[at] - '0'), int64_t{INT_MAX} + 1);
  }
  value = static_cast<int>(negative ? -magnitude : std::min<int64_t>(magnitude, INT_MAX));
  return true;
}

bool CopyParamText(std::span<const uint8_t> record, wchar_t* output, int capacity) {
  if (record.empty() || record.size() > kMaxParamTextBytes || capacity < 1) return false;
  const size_t bytes = std::min(record.size(), 2 * static_cast<size_t>(capacity - 1));
  std::memset(output, 0, static_cast<size_t>(capacity) * sizeof(wchar_t));
  std::memcpy(output, record.data(), bytes);
  return true;
}

}  // namespace orvelline
