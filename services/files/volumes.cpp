#include "services/files/volumes.h"

#include <winnetwk.h>

#include <array>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "core/binding/bound_function.h"
#include "core/binding/kernel_functions.h"
#include "core/text/bounded_text.h"
#include "core/text/plain_text.h"
#include "services/files/long_path.h"
#include "services/language/resource_strings.h"

namespace orvelline {
namespace {

template <BoundName exportName, class Function>
using Kernel = BoundFunction<kKernelLibrary, exportName, Function>;

using NetworkConnection =
    BoundFunction<"Mpr.dll", "WNetGetConnectionW", decltype(::WNetGetConnectionW)>;

constexpr wchar_t kVolumeDevicePrefix[] = LR"(\Device\HarddiskVolume)";
constexpr int kVolumeDevicePrefixLength = static_cast<int>(std::size(kVolumeDevicePrefix)) - 1;
constexpr int kDriveCount = 26;

wchar_t UpperLetter(wchar_t c) {
  return static_cast<wchar_t>(std::towupper(c));
}

bool IsDriveLetter(wchar_t c) {
  return UpperLetter(c) >= L'A' && UpperLetter(c) <= L'Z';
}

// "X:" followed by `tail`, when all of it fits in `size` characters.
bool PutDrivePath(wchar_t* output, size_t size, wchar_t letter, std::wstring_view tail) {
  if (tail.size() + 3 > size) return false;
  output[0] = letter;
  output[1] = L':';
  tail.copy(output + 2, tail.size());
  output[tail.size() + 2] = 0;
  return true;
}

// "\\?\UNC\" and "\\.\UNC\", behind which a share's path follows as "server\share\...".
constexpr int kLongSharePrefixLength = 8;

bool IsLongSharePath(std::wstring_view path) {
  return path.size() >= kLongSharePrefixLength && path.starts_with(LR"(\\)") &&
         (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\' &&
         CompareStringOrdinal(path.data() + 4, 4, LR"(UNC\)", 4, TRUE) == CSTR_EQUAL;
}

// The volume GUID names of the drives there were when first asked, by drive letter.
class VolumesOfDrives {
 public:
  VolumesOfDrives() {
    const DWORD drives = GetLogicalDrives();
    for (int drive = 0; drive < kDriveCount; ++drive) {
      if (!(drives & (1u << drive))) continue;
      const wchar_t root[] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', 0};
      wchar_t name[1024];
      if (CallGetVolumeNameForVolumeMountPoint(root, name, std::size(name)) &&
          StrLenBoundedW(name, MAX_PATH) < MAX_PATH) {
        names[drive].Assign(name);
      }
    }
  }

  // The highest drive letter with that name, ignoring case; 0 when none.
  wchar_t DriveOf(const wchar_t* volumeName) const {
    for (int drive = kDriveCount - 1; drive >= 0; --drive) {
      if (!names[drive].IsEmpty() &&
          CompareStringOrdinal(names[drive].Text(), -1, volumeName, -1, TRUE) == CSTR_EQUAL) {
        return static_cast<wchar_t>(L'A' + drive);
      }
    }
    return 0;
  }

 private:
  std::array<cWCS, kDriveCount> names;
};

}  // namespace

bool DevicePathToDosPath(wchar_t* output, int size, const wchar_t* devicePath) {
  if (!devicePath || size <= 0) return false;
  const std::wstring_view path(devicePath);
  if (path.size() < kVolumeDevicePrefixLength ||
      CompareStringOrdinal(devicePath, kVolumeDevicePrefixLength, kVolumeDevicePrefix,
                           kVolumeDevicePrefixLength, TRUE) != CSTR_EQUAL) {
    return false;
  }
  size_t deviceEnd = kVolumeDevicePrefixLength;
  while (deviceEnd < path.size() && IsDigitW(path[deviceEnd])) ++deviceEnd;
  if (deviceEnd >= path.size() || path[deviceEnd] != L'\\') return false;
  const std::wstring_view device = path.substr(0, deviceEnd);

  // A and B are floppy drives, never the home of a hard disk's volume.
  const DWORD drives = GetLogicalDrives();
  for (int drive = 2; drive < kDriveCount; ++drive) {
    if (!(drives & (1u << drive))) continue;
    const wchar_t name[] = {static_cast<wchar_t>(L'A' + drive), L':', 0};
    wchar_t target[MAX_PATH] = L"";
    if (!CallQueryDosDevice(name, target, MAX_PATH)) continue;
    // The first of the device names that the drive has, compared as Windows gave it.
    if (std::wstring_view(target) == device) {
      return PutDrivePath(output, static_cast<size_t>(size), name[0], path.substr(deviceEnd));
    }
  }
  return false;
}

bool GetPathRoot(wchar_t* output, const wchar_t* path) {
  // The source may be the output itself, which is written only once the root is known.
  const wchar_t* source = path ? path : output;
  if (source[0] != L'\\') {
    if (!source[0] || source[1] != L':') return false;
    return PutDrivePath(output, MAX_PATH, UpperLetter(source[0]), L"\\");
  }

  wchar_t converted[MAX_PATH];
  if (DevicePathToDosPath(converted, MAX_PATH, source)) {
    return converted[0] != L'\\' && GetPathRoot(output, converted);
  }

  // "\dir" lies below the root of whichever drive is current: it has no root of its own.
  if (source[1] != L'\\') return false;
  // \\server\share\...: the root ends behind the share's name. Its long form keeps its prefix,
  // and the other long forms ("\\?\C:\", "\\?\Volume{GUID}\") end behind their first part alike.
  const std::wstring_view prefix(source, StrLenBoundedW(source, kLongSharePrefixLength));
  const int start = IsLongSharePath(prefix) ? kLongSharePrefixLength : 2;
  constexpr int kScanLimit = 258;
  int separators[2] = {};
  int found = 0;
  int end = start;
  for (; source[end] && found < 2; ++end) {
    if (end >= kScanLimit) return false;
    if (source[end] == L'\\') separators[found++] = end;
  }
  if (found == 0) return false;
  // Without its second backslash the share's name runs to the terminator.
  const int shareEnd = found == 2 ? separators[1] : end;
  // A server or a share without a name is none: Windows would take the next part for it.
  if (separators[0] == start || shareEnd == separators[0] + 1) return false;
  if (shareEnd + 1 >= MAX_PATH) return false;
  std::wmemmove(output, source, shareEnd);
  output[shareEnd] = L'\\';
  output[shareEnd + 1] = 0;
  return true;
}

bool GetPathRootWCS(cWCS& root, const wchar_t* path) {
  wchar_t found[MAX_PATH] = L"";
  if (!GetPathRoot(found, path)) return false;
  root.Assign(found);
  return true;
}

bool GetRootFolder(wchar_t* root, const wchar_t* path, bool quiet, wchar_t* volumeName,
                   const wchar_t** rest) {
  if (!path) return false;
  wchar_t ownRoot[MAX_PATH];
  if (!root) root = ownRoot;
  if (IsNfsPath(path, root)) return true;

  const int pathLength = StrLenW(path);
  if (CallGetVolumePathName(path, root, MAX_PATH)) {
    if (!volumeName) return true;
    if (!GetVolumeNameForPath(volumeName, MAX_PATH, root)) return false;
    // Windows may spell the root otherwise than the path does; the pointer stays inside it.
    if (rest) *rest = path + std::min(StrLenW(root) - 1, pathLength);
    return true;
  }

  wchar_t ownVolumeName[MAX_PATH] = L"";
  wchar_t* target = volumeName ? volumeName : ownVolumeName;
  if (pathLength < MAX_PATH && GetVolumeNameForPath(target, MAX_PATH, path)) {
    StrCopy(root, path, MAX_PATH, Terminator::kForce);
    if (rest) *rest = path + pathLength;
    return true;
  }
  for (int at = std::min(pathLength, MAX_PATH - 1) - 1; at >= 1; --at) {
    if (path[at] != L'\\') continue;
    wchar_t prefix[MAX_PATH];
    std::wmemcpy(prefix, path, at);
    prefix[at] = 0;
    if (!GetVolumeNameForPath(target, MAX_PATH, prefix)) continue;
    std::wmemcpy(root, path, at + 1);
    root[at + 1] = 0;
    if (rest) *rest = path + at;
    return true;
  }

  if (!quiet) {
    cWCSF text;
    text.Format(L"Root folder is not found for path\n'%s'", path);
    ShowMessageBox(nullptr, text.Text(), L"Get Disk Info", MB_ICONERROR);
  }
  return false;
}

BOOL GetVolumeInfo(const wchar_t* root, wchar_t* volumeName, DWORD volumeNameSize, DWORD* serial,
                   DWORD* maxComponentLength, DWORD* flags, wchar_t* fileSystemName,
                   DWORD fileSystemNameSize, bool quiet) {
  // The thread's own error mode, so that the other threads of the host keep theirs.
  DWORD previousMode = 0;
  if (quiet) SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &previousMode);
  const BOOL answered =
      GetVolumeInformationW(root, volumeName, volumeNameSize, serial, maxComponentLength, flags,
                            fileSystemName, fileSystemNameSize);
  if (quiet) {
    const DWORD error = GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    SetLastError(error);
  }
  return answered;
}

bool GetVolumeNameForPath(wchar_t* output, DWORD size, const wchar_t* path, DWORD* error) {
  DWORD ownError = 0;
  if (!error) error = &ownError;
  const int length = StrLenBoundedW(path, MAX_PATH);
  if (length == 0) {
    *error = kErrorEmptyPath;
    return false;
  }
  if (length >= MAX_PATH - 1) {
    *error = kErrorPathTooLong;
    return false;
  }
  wchar_t mountPoint[MAX_PATH];
  std::wmemcpy(mountPoint, path, length + 1);
  if (mountPoint[length - 1] != L'\\') {
    if (length >= MAX_PATH - 2) {
      *error = kErrorNoRoomForBackslash;
      return false;
    }
    mountPoint[length] = L'\\';
    mountPoint[length + 1] = 0;
  }

  if (CallGetVolumeNameForVolumeMountPoint(mountPoint, output, size)) return true;
  *error = GetLastError();
  const bool isDriveRoot =
      std::wstring_view(mountPoint).size() == 3 && mountPoint[1] == L':' && mountPoint[2] == L'\\';
  if (!isDriveRoot || size <= 6 || !IsDriveLetter(mountPoint[0])) return false;
  const std::wstring_view deviceForm = LR"(\\.\)";
  deviceForm.copy(output, deviceForm.size());
  output[4] = UpperLetter(mountPoint[0]);
  output[5] = L':';
  output[6] = 0;
  return true;
}

bool IsVolumeRootPath(const wchar_t* path) {
  // "C:\dir\.." is the root too.
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  if (length > 0 && length < MAX_PATH) path = full;
  std::wstring_view rest(path);
  while (rest.size() > 1 && rest.back() == L'\\') rest.remove_suffix(1);
  // "\\server\share" has one backslash past the server's name; so has its long form.
  bool share = false;
  if (IsLongSharePath(rest)) {
    rest.remove_prefix(kLongSharePrefixLength);
    share = true;
  } else if (rest.starts_with(LR"(\\?\)") || rest.starts_with(LR"(\\.\)")) {
    rest.remove_prefix(4);
  } else if (rest.starts_with(LR"(\\)")) {
    rest.remove_prefix(2);
    share = true;
  }
  if (share) {
    const size_t separator = rest.find(L'\\');
    return separator != std::wstring_view::npos && separator > 0 &&
           rest.find(L'\\', separator + 1) == std::wstring_view::npos;
  }
  if (rest.size() == 2 && rest[1] == L':') return true;
  // A volume's own name, "\\?\Volume{GUID}", is its root.
  if (path[0] == L'\\' && rest.starts_with(L"Volume{") && rest.ends_with(L'}')) return true;
  wchar_t volume[MAX_PATH];
  return GetVolumeNameForPath(volume, MAX_PATH, path);
}

BOOL CallGetVolumeNameForVolumeMountPoint(const wchar_t* mountPoint, wchar_t* output, DWORD size) {
  return Kernel<"GetVolumeNameForVolumeMountPointW",
                decltype(::GetVolumeNameForVolumeMountPointW)>::Call(mountPoint, output, size);
}

BOOL CallGetVolumePathName(const wchar_t* path, wchar_t* output, DWORD size) {
  return Kernel<"GetVolumePathNameW", decltype(::GetVolumePathNameW)>::Call(path, output, size);
}

BOOL GetVolumePathNamesForVolume(const wchar_t* volumeName, wchar_t* output, DWORD size,
                                 DWORD* length) {
  cWCS name(volumeName);
  if (!name.IsEmpty() && name.GetAtFromEnd(0) != L'\\') name.Append(L'\\');

  using ListPaths =
      Kernel<"GetVolumePathNamesForVolumeNameW", decltype(::GetVolumePathNamesForVolumeNameW)>;
  if (ListPaths::Binding().getLastError() == CDll::kBound) {
    DWORD ownLength = 0;
    return ListPaths::Call(name.Text(), output, size, length ? length : &ownLength);
  }
  // One root is a list of one: it needs the list's second terminator too.
  if (size < 5 || !GetDriveForVolume(name.Text(), output, size - 1, length)) return FALSE;
  output[4] = 0;
  return TRUE;
}

bool GetDriveForVolume(const wchar_t* volumeName, wchar_t* output, DWORD size, DWORD* length) {
  static const VolumesOfDrives volumes;
  const wchar_t drive = volumeName ? volumes.DriveOf(volumeName) : 0;
  if (!drive || !PutDrivePath(output, size, drive, L"\\")) return false;
  if (length) *length = 3;
  return true;
}

DWORD CallWNetGetConnection(const wchar_t* localName, wchar_t* remoteName, DWORD* size) {
  if (NetworkConnection::Binding().getLastError() != CDll::kBound) return kNotBound;
  return NetworkConnection::Call(localName, remoteName, size);
}

bool IsNfsPath(const wchar_t* path, wchar_t* root) {
  if (!path || path[0] != L'\\' || path[1] != L'\\') return false;
  WIN32_FIND_DATAW found;
  if (!GetFileFindData(path, &found)) return false;

  cWCS asked(path);
  // Keeps the text up to its last backslash before the final character, and that backslash.
  const auto cutToParent = [&] {
    int at = asked.Length() - 2;
    while (at >= 0 && asked.GetAt(at) != L'\\') --at;
    if (at + 1 <= 2) return false;
    asked.SetLength(at + 1);
    return true;
  };
  if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !cutToParent()) return false;

  wchar_t volumeName[MAX_PATH];
  wchar_t fileSystem[MAX_PATH];
  const auto ask = [&] {
    return GetVolumeInfo(asked.Text(), volumeName, MAX_PATH, nullptr, nullptr, nullptr, fileSystem,
                         MAX_PATH, true);
  };
  if (!ask() && (!cutToParent() || !ask())) return false;
  if (std::wstring_view(fileSystem) != L"NFS") return false;
  if (root) StrCopy(root, asked.Text(), MAX_PATH, Terminator::kForce);
  return true;
}

bool IsFileSystem(const wchar_t* root, const wchar_t* name) {
  constexpr DWORD kNameRoom = 64;
  wchar_t fileSystem[kNameRoom];
  // Not the volume's label, which no answer here depends on: Windows may have to read it from
  // the disk, and a right-click asks this of every folder.
  if (!name ||
      !GetVolumeInfo(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, kNameRoom, false)) {
    return false;
  }
  return std::wstring_view(fileSystem).starts_with(name);
}

bool SplitStreamName(const wchar_t* path, int* position, wchar_t* filePart, wchar_t* streamPart) {
  if (!path) return false;
  const wchar_t* colon = std::wcschr(path + SplitPathAt(path, nullptr, nullptr), L':');
  if (!colon) return false;
  const int at = static_cast<int>(colon - path);
  if (position) *position = at;
  if (filePart) {
    StrCopy(filePart, path, std::min(at + 1, MAX_PATH), Terminator::kForce);
  }
  if (streamPart) StrCopy(streamPart, colon, MAX_PATH, Terminator::kForce);
  return std::wstring_view(colon) != L"::$DATA";
}

}  // namespace orvelline
