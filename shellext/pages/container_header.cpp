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

// The bytes from `offset` on, `size` of them at most, and never past the header's end.
std::span<const uint8_t> HeaderPart(std::span<const uint8_t> header, size_t offset,
                                    size_t size = kContainerHeaderSize) {
  return header.subspan(offset, std::min(size, kContainerHeaderSize - offset));
}

void ReadDescriptionAndIds(const ContainerHeaderRecord& header, std::span<const uint8_t> bytes,
                           ContainerHeaderInfo& info) {
  const auto description = HeaderPart(bytes, offsetof(ContainerHeaderRecord, description));
  switch (info.layout) {
    case HeaderLayout::kWide:
      CopyWideText(description, info.description);
      info.algorithmId = header.wideAlgorithmId;
      info.keyGeneratorId = header.wideKeyGeneratorId;
      break;
    case HeaderLayout::kReEncrypted:
      break;
    case HeaderLayout::kAnsi:
      info.algorithmId = header.ansiAlgorithmId;
      info.keyGeneratorId = header.ansiKeyGeneratorId;
      [[fallthrough]];
    case HeaderLayout::kOther:
      CopyAnsiText(description, info.description);
      break;
  }
}

// The computer that has full access; the page shows it for an invalid header too.
void ReadOwner(std::span<const uint8_t> bytes, ContainerHeaderInfo& info) {
  switch (info.layout) {
    case HeaderLayout::kWide:
      CopyWideText(HeaderPart(bytes, offsetof(ContainerHeaderRecord, wideOwner),
                              sizeof ContainerHeaderRecord::wideOwner),
                   info.owner);
      break;
    case HeaderLayout::kReEncrypted:
      StrCopyW(info.owner, kReEncryptedOwner, static_cast<int>(std::size(info.owner)),
               Terminator::kForce);
      break;
    case HeaderLayout::kAnsi:
    case HeaderLayout::kOther:
      CopyAnsiText(HeaderPart(bytes, offsetof(ContainerHeaderRecord, ansiOwner),
                              sizeof ContainerHeaderRecord::ansiOwner),
                   info.owner);
      break;
  }
  // Trailing blanks of a real name stay: the name is compared as stored.
  if (IsBlankOnly(info.owner)) info.owner[0] = 0;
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
  if (result.valid) ReadDescriptionAndIds(header, bytes, result);
  if (header.ownerMarker == kOwnerPresent) ReadOwner(bytes, result);
  info = result;
  return true;
}

}  // namespace orvelline
