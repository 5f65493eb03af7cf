#include "shellext/pages/archive_properties.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "core/text/plain_text.h"

namespace orvelline {
namespace {

enum class Encoding { kUtf16Le, kUtf16Be, kUtf8, kAnsi };

struct Detected {
  Encoding encoding;
  size_t start;  // bytes of the mark
};

bool StartsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> mark) {
  return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

// The line buffer's rule: a mark decides, else a zero in the first two bytes means UTF-16.
Detected Detect(std::span<const uint8_t> file) {
  if (StartsWith(file, {0xFF, 0xFE})) return {Encoding::kUtf16Le, 2};
  if (StartsWith(file, {0xFE, 0xFF})) return {Encoding::kUtf16Be, 2};
  if (StartsWith(file, {0xEF, 0xBB, 0xBF})) return {Encoding::kUtf8, 3};
  if ((file.size() >= 1 && file[0] == 0) || (file.size() >= 2 && file[1] == 0)) {
    return {Encoding::kUtf16Le, 0};
  }
  return {Encoding::kAnsi, 0};
}

// The text behind the mark as UTF-16. A final odd byte of a UTF-16 text is not part of it.
std::wstring Decode(std::span<const uint8_t> body, Encoding encoding) {
  std::wstring text;
  if (encoding == Encoding::kUtf8) {
    const int size = static_cast<int>(std::min<size_t>(body.size(), INT_MAX));
    const auto* bytes = reinterpret_cast<const char*>(body.data());
    text.resize(std::max(MultiByteToWideChar(CP_UTF8, 0, bytes, size, nullptr, 0), 0));
    MultiByteToWideChar(CP_UTF8, 0, bytes, size, text.data(), static_cast<int>(text.size()));
    return text;
  }
  const int high = encoding == Encoding::kUtf16Be ? 0 : 1;
  text.resize(body.size() / 2);
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<wchar_t>(body[2 * i + high] << 8 | body[2 * i + 1 - high]);
  }
  return text;
}

// Non-empty lines, in pieces of at most kMaxPropertyLine characters.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::wstring piece;
  for (const wchar_t c : text) {
    if (c == L'\r' || c == L'\n') {
      if (!piece.empty()) lines.push_back(std::move(piece));
      piece.clear();
      continue;
    }
    piece += c;
    if (piece.size() == kMaxPropertyLine) {
      lines.push_back(std::move(piece));
      piece.clear();
    }
  }
  if (!piece.empty()) lines.push_back(std::move(piece));
  return lines;
}

std::vector<ArchiveProperty> ReadTextForm(std::span<const uint8_t> file, Detected detected) {
  const std::vector<std::wstring> lines =
      SplitLines(Decode(file.subspan(detected.start), detected.encoding));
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
  return Detect(file).encoding == Encoding::kAnsi ? PropertiesForm::kStrings
                                                  : PropertiesForm::kText;
}

std::vector<ArchiveProperty> ReadArchiveProperties(std::span<const uint8_t> file) {
  const Detected detected = Detect(file);
  return detected.encoding == Encoding::kAnsi ? ReadStringsForm(file)
                                              : ReadTextForm(file, detected);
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
