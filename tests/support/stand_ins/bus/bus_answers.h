// What the stand-in bus driver answers, from a table of mounts that the test sets. It is shared
// by the kernel driver and by the patched imports that take the driver's place where no driver
// can be loaded, so it uses nothing beyond the compiler: no runtime, no Windows headers.
//
// The record layouts are written out here by offset, apart from the product's own structs, so that
// a mistake in one of them shows as a disagreement with the other.
#pragma once

namespace orvelline::bus {

using u8 = unsigned char;
using u32 = unsigned int;
static_assert(sizeof(u32) == 4 && sizeof(wchar_t) == 2);

// The control codes of the device, by their parts: FILE_DEVICE_DISK, a function, a method.
constexpr u32 ControlCode(u32 function, u32 method) {
  return (7u << 16) | (function << 2) | method;
}
constexpr u32 kMethodBuffered = 0;
constexpr u32 kMethodInDirect = 1;
constexpr u32 kValueCode = ControlCode(0x801, kMethodInDirect);
constexpr u32 kRequestCode = ControlCode(0x80A, kMethodInDirect);
// The test's own codes: a whole `Table` in, and a whole `Table` out.
constexpr u32 kSetTableCode = ControlCode(0xF00, kMethodBuffered);
constexpr u32 kGetTableCode = ControlCode(0xF01, kMethodBuffered);
static_assert(kValueCode == 0x72005 && kRequestCode == 0x72029);

constexpr u32 kValueRecordSize = 20;
constexpr u32 kRequestRecordSize = 1520;
constexpr u32 kTextChars = 260;
constexpr u32 kTextBytes = kTextChars * 2;

// Offsets in the request record.
constexpr u32 kStatusAt = 8;
constexpr u32 kFunctionAt = 20;
constexpr u32 kParam1At = 28;
constexpr u32 kContainerAt = 36;
constexpr u32 kMountPointAt = 556;
constexpr u32 kReadOnlyAt = 1352;
constexpr u32 kValueAt = 12;

constexpr char kRequestSignature[8] = {'V', 'A', 'R', 'N', 'E', '9', '7', ' '};
constexpr char kAnswerSignature[8] = {'V', 'N', '0', '6', 'C', 'X', 'X', ' '};

constexpr u8 kSuccess = 0;
constexpr u8 kRefused = 1;

// One mounted drive. Both texts are copied into the answer as all 260 characters of their field,
// so a text that fills the field arrives without a terminator.
struct Mount {
  wchar_t mountPoint[kTextChars];
  // In NT form, as the driver answers it: "\??\" and the DOS path.
  wchar_t containerPath[kTextChars];
  u32 readOnly;
};

enum class Reply : u32 {
  kNormal,
  // Accepts every request but leaves the signature as it came.
  kWithoutSignature,
};

constexpr u32 kMaxMounts = 8;

struct Table {
  u32 mountCount;
  Reply reply;
  u32 value;            // the answer to the value query
  u32 function0Result;  // the answer to function 0, in param1
  // Kept by the driver: how many records of the product's two codes reached it, and the last.
  u32 requests;
  u8 lastRequest[kRequestRecordSize];
  Mount mounts[kMaxMounts];
};

inline void CopyBytes(void* to, const void* from, u32 size) {
  auto* target = static_cast<volatile u8*>(to);
  const auto* source = static_cast<const u8*>(from);
  for (u32 i = 0; i < size; ++i) target[i] = source[i];
}

inline bool SameBytes(const void* one, const void* other, u32 size) {
  const auto* a = static_cast<const u8*>(one);
  const auto* b = static_cast<const u8*>(other);
  for (u32 i = 0; i < size; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

inline wchar_t Folded(wchar_t c) {
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Compares two texts of at most one field, without regard to the case of ASCII letters. A text
// that fills its field ends with it.
inline bool SameText(const void* field, const wchar_t* text) {
  wchar_t sent[kTextChars];
  CopyBytes(sent, field, kTextBytes);
  for (u32 i = 0; i < kTextChars; ++i) {
    if (Folded(sent[i]) != Folded(text[i])) return false;
    if (!sent[i]) return true;
  }
  return true;
}

inline u32 ReadU32(const u8* record, u32 at) {
  u32 value;
  CopyBytes(&value, record + at, 4);
  return value;
}

inline void WriteU32(u8* record, u32 at, u32 value) {
  CopyBytes(record + at, &value, 4);
}

inline const Mount* MountAt(const Table& table, const u8* field, bool byMountPoint) {
  const u32 count = table.mountCount < kMaxMounts ? table.mountCount : kMaxMounts;
  for (u32 i = 0; i < count; ++i) {
    const Mount& mount = table.mounts[i];
    if (SameText(field, byMountPoint ? mount.mountPoint : mount.containerPath)) return &mount;
  }
  return nullptr;
}

inline u8 AnswerRequest(const Table& table, u8* record) {
  switch (ReadU32(record, kFunctionAt)) {
    case 0:
      WriteU32(record, kParam1At, table.function0Result);
      return kSuccess;
    case 1:
    case 8:
      return kSuccess;
    case 2:
      if (const Mount* mount = MountAt(table, record + kMountPointAt, true)) {
        CopyBytes(record + kContainerAt, mount->containerPath, kTextBytes);
        return kSuccess;
      }
      return kRefused;
    case 4:
      if (const Mount* mount = MountAt(table, record + kContainerAt, false)) {
        CopyBytes(record + kMountPointAt, mount->mountPoint, kTextBytes);
        WriteU32(record, kReadOnlyAt, mount->readOnly);
        return kSuccess;
      }
      return kRefused;
    default:
      return kRefused;
  }
}

// Answers one record of the product's codes in place. False when the code or the size is not one
// of the device's, or the request is unsigned: the record is then left as it came.
inline bool Answer(Table& table, u32 code, void* buffer, u32 size) {
  auto* record = static_cast<u8*>(buffer);
  const bool isRequest = code == kRequestCode && size == kRequestRecordSize;
  const bool isValue = code == kValueCode && size == kValueRecordSize;
  if (!isRequest && !isValue) return false;
  ++table.requests;
  if (isRequest) CopyBytes(table.lastRequest, record, kRequestRecordSize);
  if (!SameBytes(record, kRequestSignature, 8)) return false;
  u8 status = kSuccess;
  if (isRequest) {
    status = AnswerRequest(table, record);
  } else {
    WriteU32(record, kValueAt, table.value);
  }
  if (table.reply != Reply::kWithoutSignature) CopyBytes(record, kAnswerSignature, 8);
  record[kStatusAt] = status;
  return true;
}

}  // namespace orvelline::bus
