// The link to the product's kernel driver: which virtual drives are mounted, and from which
// container files. Every query opens the device, sends one fixed-size record through device I/O
// control, and closes the device again. Every failure, whatever its cause, is a plain false, and
// out-parameters are written only on success.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace orvelline {

inline constexpr int kDriverTextChars = 260;

// The record of the driver's numbered functions; the same buffer goes out and comes back.
// Every byte that a request does not name is zero.
struct DrvRequestRecord {
  char signature[8];
  uint8_t status;  // in the answer: 0 for success
  uint8_t reserved1[3];
  uint32_t size;
  uint8_t reserved2[4];
  uint32_t function;
  uint32_t level;
  uint32_t param1;
  uint32_t param2;
  // In NT form, "\??\" and the DOS path.
  wchar_t containerPath[kDriverTextChars];
  wchar_t mountPoint[kDriverTextChars];
  uint8_t reserved3[276];
  uint32_t readOnly;
  uint8_t reserved4[164];
};
static_assert(sizeof(wchar_t) == 2);
static_assert(sizeof(DrvRequestRecord) == 1520);
static_assert(offsetof(DrvRequestRecord, signature) == 0);
static_assert(offsetof(DrvRequestRecord, status) == 8);
static_assert(offsetof(DrvRequestRecord, reserved1) == 9);
static_assert(offsetof(DrvRequestRecord, size) == 12);
static_assert(offsetof(DrvRequestRecord, reserved2) == 16);
static_assert(offsetof(DrvRequestRecord, function) == 20);
static_assert(offsetof(DrvRequestRecord, level) == 24);
static_assert(offsetof(DrvRequestRecord, param1) == 28);
static_assert(offsetof(DrvRequestRecord, param2) == 32);
static_assert(offsetof(DrvRequestRecord, containerPath) == 36);
static_assert(offsetof(DrvRequestRecord, mountPoint) == 556);
static_assert(offsetof(DrvRequestRecord, reserved3) == 1076);
static_assert(offsetof(DrvRequestRecord, readOnly) == 1352);
static_assert(offsetof(DrvRequestRecord, reserved4) == 1356);

// The record of the driver's value query.
struct DrvValueRecord {
  char signature[8];
  uint8_t status;
  uint8_t reserved1[3];
  uint32_t value;
  uint8_t reserved2[4];
};
static_assert(sizeof(DrvValueRecord) == 20);
static_assert(offsetof(DrvValueRecord, signature) == 0);
static_assert(offsetof(DrvValueRecord, status) == 8);
static_assert(offsetof(DrvValueRecord, value) == 12);
static_assert(offsetof(DrvValueRecord, reserved2) == 16);

// FILE_DEVICE_DISK, METHOD_IN_DIRECT, FILE_ANY_ACCESS, with the driver's function numbers.
inline constexpr DWORD kDriverValueCode =
    CTL_CODE(FILE_DEVICE_DISK, 0x801, METHOD_IN_DIRECT, FILE_ANY_ACCESS);
inline constexpr DWORD kDriverRequestCode =
    CTL_CODE(FILE_DEVICE_DISK, 0x80A, METHOD_IN_DIRECT, FILE_ANY_ACCESS);
static_assert(kDriverValueCode == 0x72005 && kDriverRequestCode == 0x72029);

// The numbered functions of the request record.
enum DriverFunction : uint32_t {
  kDriverFunctionQuery = 0,
  kDriverFunctionSet = 1,
  kDriverFunctionFolder = 2,
  kDriverFunctionMountPoint = 4,
  kDriverFunctionOption = 8,
};

// The device of the driver for the running Windows version; set while the module's globals are
// initialised, and never changed.
extern const wchar_t* g_driverDevicePath;

const wchar_t* SelectDriverDevicePath();
// Stores SelectDriverDevicePath in g_driverDevicePath; runs once, as the module's globals are made.
void InitDriverDevicePath();

// Sends `record` (a DrvRequestRecord or DrvValueRecord, whose size `size` is) with `code`, signed
// as a request, and leaves the driver's answer in it. True when the driver answered it, signed,
// with status 0.
bool DrvIoControl(void* record, DWORD size, DWORD code);

// Whether `folder` is the root or mount folder of a mounted virtual drive. On success `container`
// (260 characters, may be null) receives the DOS path of the drive's container file. A folder
// whose path does not fit the record is not asked about, and an answer whose container is not
// an NT path ("\??\" and more) ended inside its field counts as no.
bool DrvQueryFolder(wchar_t* container, const wchar_t* folder);

// Whether the container file `container` is mounted. On success `mountPoint` (260 characters,
// may be null) receives where, and `readOnly` (may be null) whether read-only.
bool DrvQueryMountPoint(wchar_t* mountPoint, const wchar_t* container, bool* readOnly);

// The driver's value; `value` is 0 unless the query succeeds.
bool DrvQueryValue(uint32_t* value);

// Function 0: its result, or 0 on failure.
uint32_t DrvRequest0();

// Functions 1 and 8 with their one argument, in the caller's record, which keeps the answer.
bool DrvRequest1(uint32_t value, DrvRequestRecord* record);
bool DrvRequest8(uint32_t value, DrvRequestRecord* record);

// Writes "\??\" and `source` into `destination` when all of it and the terminator fit in `size`
// characters; otherwise fails and writes nothing.
bool PrefixNtPath(wchar_t* destination, const wchar_t* source, int size);

}  // namespace orvelline
