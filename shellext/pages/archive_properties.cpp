#include "shellext/pages/archive_properties.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "core/text/line_buffer.h"
#include "core/text/plain_text.h"

namespace orvelline {
namespace {

// A text form has a byte-order mark or a zero in its first two bytes; anything else is the
// string form, which the line buffer would take for ANSI text.
bool IsTextForm(const cStringBuffer& text) {
  return text.IsWide() || text.IsUtf8();
}

// Non-empty lines, in pieces of at most kMaxPropertyLine characters, taken in pairs.
std::vector<ArchiveProperty> ReadTextForm(cStringBuffer& text) {
  std::vector<std::wstring> lines;
  wchar_t piece[kMaxPropertyLine + 1];
  while (text.ReadLineW(piece, static_cast<int>(std::size(piece)))) {
    if (piece[0] != 0) lines.emplace_back(piece);
  }
  std::vector<ArchiveProperty> rows;
  for (size_t i = 0; i < lines.size(); i += 2) {
    rows.push_back({lines[i], i + 1 < lines.size() ? lines[i + 1] : std::wstring()});
  }
  return rows;
}

// The char string at `position`, which ends at its terminator or at the end of the buffer.
std::wstring WidenAt(std::span<const uint8_t> file, size_t position) {
  const auto* text = reinterpret_cast<const char*>(file.data() + position);
  const int length =
      StrLenBounded(text, static_cast<uint32_t>(std::min<size_t>(file.size() - position, INT_MAX)));
  std::wstring wide(std::max(MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0), 0), 0);
  MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::vector<ArchiveProperty> ReadStringsForm(std::span<const uint8_t> file) {
  std::vector<ArchiveProperty> rows;
  const auto* buffer = reinterpret_cast<const char*>(file.data());
  size_t value = 0;
  if (!NextString(buffer, file.size(), value)) return rows;
  for (size_t field = 0;;) {
    rows.push_back({WidenAt(file, field), WidenAt(file, value)});
    if (!NextString(buffer, file.size(), value)) break;
    field = value;
    if (!NextString(buffer, file.size(), value)) break;
  }
  return rows;
}

}  // namespace

PropertiesForm DetectPropertiesForm(std::span<const uint8_t> file) {
  cStringBuffer text;
  text.Attach(file.data(), file.size());
  return IsTextForm(text) ? PropertiesForm::kText : PropertiesForm::kStrings;
}

std::vector<ArchiveProperty> ReadArchiveProperties(std::span<const uint8_t> file) {
  cStringBuffer text;
  text.Attach(file.data(), file.size());
  return IsTextForm(text) ? ReadTextForm(text) : ReadStringsForm(file);
}

bool NextString(const char* buffer, size_t size, size_t& position) {
  for (size_t at = position; at + 1 < size; ++at) {
    if (buffer[at] == 0) {
      position = at + 1;
      return true;
    }
  }
  return false;
}

}  // namespace orvelline
