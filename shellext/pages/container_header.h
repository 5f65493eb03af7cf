// The header that the product writes at the start of every container file, read for the pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvelline {

inline constexpr size_t kContainerHeaderSize = 512;

// The header as it lies on disk, little-endian. Two layouts share it, told apart by the tag: the
// wide one keeps UTF-16 texts and its ids at 54 and 128; the older ANSI ones keep char texts and
// both ids at the end. Only the named fields are read.
#pragma pack(push, 1)
struct ContainerHeaderRecord {
  uint8_t ownerMarker;  // kOwnerPresent when an owner name was written
  uint8_t reserved1[2];
  char signature[8];  // kHeaderSignature, no terminator
  uint8_t reserved2[4];
  // Wide layout: the owner's computer name in UTF-16, at an odd offset; it ends at the tag at the
  // latest.
  uint8_t wideOwner[28];
  char tag[11];  // no terminator
  uint16_t wideKeyGeneratorId;
  uint8_t reserved3[6];
  // The description starts here in both layouts and may run on to the end of the header.
  uint8_t description[66];
  uint32_t wideAlgorithmId;
  uint8_t reserved4[124];
  char ansiOwner[15];  // not necessarily terminated
  uint8_t reserved5[225];
  uint32_t ansiAlgorithmId;
  uint32_t ansiKeyGeneratorId;
  uint8_t reserved6[8];
};
#pragma pack(pop)

static_assert(sizeof(ContainerHeaderRecord) == kContainerHeaderSize);
static_assert(offsetof(ContainerHeaderRecord, ownerMarker) == 0);
static_assert(offsetof(ContainerHeaderRecord, signature) == 3);
static_assert(offsetof(ContainerHeaderRecord, wideOwner) == 15);
static_assert(offsetof(ContainerHeaderRecord, tag) == 43);
static_assert(offsetof(ContainerHeaderRecord, wideKeyGeneratorId) == 54);
static_assert(offsetof(ContainerHeaderRecord, description) == 62);
static_assert(offsetof(ContainerHeaderRecord, wideAlgorithmId) == 128);
static_assert(offsetof(ContainerHeaderRecord, ansiOwner) == 256);
static_assert(offsetof(ContainerHeaderRecord, ansiAlgorithmId) == 496);
static_assert(offsetof(ContainerHeaderRecord, ansiKeyGeneratorId) == 500);

inline constexpr uint8_t kOwnerPresent = 0x42;

// How the fields of a header are laid out, by its tag.
enum class HeaderLayout {
  kWide,         // "OV_KeyGenID"
  kReEncrypted,  // "RE_KeyGenID": being re-encrypted; neither description nor ids
  kAnsi,         // "CryptedDisk", "CRYPTED_DSK", "ReEncrypted"
  kOther,        // any other tag: an ANSI description and no ids
};

// As an algorithm or key-generator id: none is known.
inline constexpr uint32_t kNoHeaderId = 0xFFFFFFFF;

// What the pages show of a header. Every text is terminated; all of them are data, to be shown
// or passed as an argument, and never to be used as a format.
struct ContainerHeaderInfo {
  // The signature is right or the tag is the wide one; otherwise the description and ids are
  // left empty and kNoHeaderId, and the page says that the header cannot be read.
  bool valid = false;
  HeaderLayout layout = HeaderLayout::kOther;
  wchar_t description[1024] = {};
  uint32_t algorithmId = kNoHeaderId;
  uint32_t keyGeneratorId = kNoHeaderId;
  // The computer that has full access; empty when the header names none, or only blanks.
  // Filled for invalid headers too.
  wchar_t owner[16] = {};
};

// True when the tag is "OV_KeyGenID" or "RE_KeyGenID".
bool IsKeyGenIdHeader(const ContainerHeaderRecord& header);

// Reads the first kContainerHeaderSize bytes. False, with `info` untouched, when there are fewer;
// nothing beyond them is read.
bool ReadContainerHeader(std::span<const uint8_t> bytes, ContainerHeaderInfo& info);

}  // namespace orvelline
