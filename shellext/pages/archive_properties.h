// The file in which the archive program reports an archive's properties for the archive page.
//
// It comes in two forms, told apart as the line buffer tells encodings apart:
// - text: UTF-16 (little-endian with or without its mark, or big-endian with it) or UTF-8 with its
//   mark. Non-empty lines, ended by CR, LF or both, alternate between a field and its value.
// - strings: anything else. Zero-terminated char strings alternate between field and value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvelline {

// The longest piece of a line that becomes one list entry; the rest of the line is the next one.
inline constexpr size_t kMaxPropertyLine = 511;

enum class PropertiesForm { kText, kStrings };

struct ArchiveProperty {
  std::wstring field;
  std::wstring value;  // empty for a field that the file ends after
};

PropertiesForm DetectPropertiesForm(std::span<const uint8_t> file);

// The rows of the page, in the order of the file. Char strings are widened with the ANSI code
// page, as the list view would widen them. Nothing outside `file` is read.
std::vector<ArchiveProperty> ReadArchiveProperties(std::span<const uint8_t> file);

// Moves `position` past the next zero byte that lies before the last byte of the buffer. False,
// with `position` unchanged, when there is none there.
bool NextString(const char* buffer, size_t size, size_t& position);

}  // namespace orvelline
