#include "shellext/pages/container_header.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/text/bounded_text.h"
#include "core/text/plain_text.h"

namespace orvelline {
namespace {

constexpr std::string_view kHeaderSignature("VARNE94 ", 8);
constexpr std::string_view kWideTag = "OV_KeyGenID";
constexpr std::string_view kReEncryptedTag = "RE_KeyGenID";
constexpr std::string_view kAnsiTags[] = {"CryptedDisk", "CRYPTED_DSK", "ReEncrypted"};
constexpr const wchar_t kReEncryptedOwner[] = L"<Is Encrypted>";

std::string_view TagOf(const ContainerHeaderRecord& header) {
  return {header.tag, sizeof header.tag};
}

HeaderLayout LayoutOf(const ContainerHeaderRecord& header) {
  const std::string_view tag = TagOf(header);
  if (tag == kWideTag) return HeaderLayout::kWide;
  if (tag == kReEncryptedTag) return HeaderLayout::kReEncrypted;
  if (std::ranges::find(kAnsiTags, tag) != std::end(kAnsiTags)) return HeaderLayout::kAnsi;
  return HeaderLayout::kOther;
}

// UTF-16LE units from `bytes`, which need not be aligned, up to a NUL or the end of the bytes,
// cut to fit `output` with its terminator.
template <size_t Capacity>
void CopyWideText(std::span<const uint8_t> bytes, wchar_t (&output)[Capacity]) {
  size_t count = 0;
  for (; count + 1 < Capacity && 2 * count + 1 < bytes.size(); ++count) {
    const auto unit = static_cast<wchar_t>(bytes[2 * count] | bytes[2 * count + 1] << 8);
    if (unit == 0) break;
    output[count] = unit;
  }
  output[count] = 0;
}

// Char text up to a NUL or the end of the bytes, widened by the runtime as the product does.
template <size_t Capacity>
void CopyAnsiText(std::span<const uint8_t> bytes, wchar_t (&output)[Capacity]) {
  char text[kContainerHeaderSize + 1] = {};
  const size_t length = std::min(StrLenBounded(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<uint32_t>(bytes.size())),
                                 static_cast<int>(kContainerHeaderSize));
  std::memcpy(text, bytes.data(), length);
  size_t converted = 0;
  // A sequence that the runtime's locale rejects leaves the text empty.
  if (mbstowcs_s(&converted, output, Capacity, text, _TRUNCATE) != 0) output[0] = 0;
}

bool IsBlankOnly(const wchar_t* text) {
  for (; *text; ++text) {
    if (!IsBlankW(*text)) return false;
  }
  return true;
}

}  // namespace

bool IsKeyGenIdHeader(const ContainerHeaderRecord& header) {
  const std::string_view tag = TagOf(header);
  return tag == kWideTag || tag == kReEncryptedTag;
}

bool ReadContainerHeader(std::span<const uint8_t> bytes, ContainerHeaderInfo& info) {
  if (bytes.size() < kContainerHeaderSize) return false;
  bytes = bytes.first(kContainerHeaderSize);
  ContainerHeaderRecord header;
  std::memcpy(&header, bytes.data(), sizeof header);

  ContainerHeaderInfo result;
  result.layout = LayoutOf(header);
  result.valid = std::string_view(header.signature, sizeof header.signature) == kHeaderSignature ||
                 result.layout == HeaderLayout::kWide;

  const auto at = [&](size_t offset, size_t size = kContainerHeaderSize) {
    return bytes.subspan(offset, std::min(size, kContainerHeaderSize - offset));
  };
  if (result.valid) {
    switch (result.layout) {
      case HeaderLayout::kWide:
        CopyWideText(at(offsetof(ContainerHeaderRecord, description)), result.description);
        result.algorithmId = header.wideAlgorithmId;
        result.keyGeneratorId = header.wideKeyGeneratorId;
        break;
      case HeaderLayout::kReEncrypted:
        break;
      case HeaderLayout::kAnsi:
        result.algorithmId = header.ansiAlgorithmId;
        result.keyGeneratorId = header.ansiKeyGeneratorId;
        [[fallthrough]];
      case HeaderLayout::kOther:
        CopyAnsiText(at(offsetof(ContainerHeaderRecord, description)), result.description);
        break;
    }
  }

  if (header.ownerMarker == kOwnerPresent) {
    switch (result.layout) {
      case HeaderLayout::kWide:
        CopyWideText(at(offsetof(ContainerHeaderRecord, wideOwner), sizeof header.wideOwner),
                     result.owner);
        break;
      case HeaderLayout::kReEncrypted:
        StrCopyW(result.owner, kReEncryptedOwner, std::size(result.owner), Terminator::kForce);
        break;
      case HeaderLayout::kAnsi:
      case HeaderLayout::kOther:
        CopyAnsiText(at(offsetof(ContainerHeaderRecord, ansiOwner), sizeof header.ansiOwner),
                     result.owner);
        break;
    }
    // Trailing blanks of a real name stay: the name is compared as stored.
    if (IsBlankOnly(result.owner)) result.owner[0] = 0;
  }

  info = result;
  return true;
}

}  // namespace orvelline
