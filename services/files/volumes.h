// Roots of paths, the names of a volume (drive letter, device path, volume GUID name, mount
// point, network share) and the file system on it.
//
// Buffers hold MAX_PATH characters unless a size is passed. Functions that Windows may lack are
// bound at run time; a missing one makes its wrapper answer 0 (CallWNetGetConnection: kNotBound).
#pragma once

#include <windows.h>

#include "core/text/wide_string.h"
#include "services/files/paths.h"

namespace orvelline {

// The root of a drive path ("D:\"), of a UNC path ("\\server\share\", and "\\?\UNC\server\share\"
// for its long form) or of a device path of a volume with a drive letter, in place of `output`'s
// text. A null path takes the text in `output` itself. False, with `output` unchanged, when no
// root is found: also for a path below the current drive's root ("\dir") and for a share path
// that lacks the server's or the share's name ("\\server\").
bool GetPathRoot(wchar_t* output, const wchar_t* path = nullptr);
bool GetPathRootWCS(cWCS& root, const wchar_t* path);

// Turns "\Device\HarddiskVolumeN\rest" into the drive path of the drive (C: to Z:) whose device
// that is. False, with `output` unchanged, when no drive has it or the result does not fit.
bool DevicePathToDosPath(wchar_t* output, int size, const wchar_t* devicePath);

// The folder on which the path's volume is mounted, with its trailing backslash, in `root` (may
// be null). With `volumeName` (may be null) it also gives the volume's GUID name, and `rest`
// (may be null) then points at the backslash in `path` that ends the root. On NFS shares the root
// is the share's, and neither is set. Unless quiet, a root that cannot be found is shown.
bool GetRootFolder(wchar_t* root, const wchar_t* path, bool quiet, wchar_t* volumeName = nullptr,
                   const wchar_t** rest = nullptr);

// GetVolumeInformationW; quiet keeps an empty removable drive from raising a system dialog.
BOOL GetVolumeInfo(const wchar_t* root, wchar_t* volumeName, DWORD volumeNameSize, DWORD* serial,
                   DWORD* maxComponentLength, DWORD* flags, wchar_t* fileSystemName,
                   DWORD fileSystemNameSize, bool quiet);

// What GetVolumeNameForPath leaves in its error when it fails before asking Windows.
inline constexpr DWORD kErrorEmptyPath = static_cast<DWORD>(-1);
inline constexpr DWORD kErrorPathTooLong = static_cast<DWORD>(-2);
inline constexpr DWORD kErrorNoRoomForBackslash = static_cast<DWORD>(-3);

// The volume GUID name of a mount point or drive path. A drive root that has none (a network
// drive) gets its device form "\\.\X:" instead, and true, while `error` keeps why Windows
// failed. `error` (may be null) is set only on failure of the Windows call or of the checks.
bool GetVolumeNameForPath(wchar_t* output, DWORD size, const wchar_t* path, DWORD* error = nullptr);

// Whether the path is the root of a drive, a share or a volume, or a mount point: a folder that
// stands for a whole volume rather than for files on it. Also in the long-path forms.
bool IsVolumeRootPath(const wchar_t* path);

// The mount point needs its trailing backslash.
BOOL CallGetVolumeNameForVolumeMountPoint(const wchar_t* mountPoint, wchar_t* output, DWORD size);
BOOL CallGetVolumePathName(const wchar_t* path, wchar_t* output, DWORD size);

// The mount paths of a volume, each ended by a NUL and the list by a second. Where Windows cannot
// list them, the list holds the volume's drive root alone. `length` may be null.
BOOL GetVolumePathNamesForVolume(const wchar_t* volumeName, wchar_t* output, DWORD size,
                                 DWORD* length = nullptr);

// The root ("X:\") of the highest drive letter that had the volume when first asked; drives
// that appear later are not seen. `length` (may be null) receives its length.
bool GetDriveForVolume(const wchar_t* volumeName, wchar_t* output, DWORD size,
                       DWORD* length = nullptr);

// What CallWNetGetConnection answers when the network provider cannot be bound.
inline constexpr DWORD kNotBound = static_cast<DWORD>(-1);

// The share behind a mapped drive ("X:"). 0 on success, else the function's error code.
DWORD CallWNetGetConnection(const wchar_t* localName, wchar_t* remoteName, DWORD* size);

// True when a UNC path lies on an NFS share; `root` (may be null) then receives the folder that
// was asked about.
bool IsNfsPath(const wchar_t* path, wchar_t* root = nullptr);

// True when the volume's file system name starts with `name`, case and all: "FAT" matches FAT32.
bool IsFileSystem(const wchar_t* root, const wchar_t* name);

// Splits "file:stream" at the first colon of the last part of the path. True when the path
// names a stream other than the file's default one ("::$DATA"). The parts hold at most
// kPathPartRoom characters; each out may be null.
bool SplitStreamName(const wchar_t* path, int* position, wchar_t* filePart, wchar_t* streamPart);

}  // namespace orvelline
