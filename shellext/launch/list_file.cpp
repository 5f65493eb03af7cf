#include "shellext/launch/list_file.h"

#include <shlobj.h>

#include <array>
#include <string>

#include "core/memory/owned.h"
#include "core/memory/wipe.h"
#include "services/files/long_path.h"
#include "services/files/temp_names.h"
#include "services/files/volumes.h"

namespace orvelline {
namespace {

constexpr wchar_t kListPrefix[] = L"s64_";
constexpr char16_t kByteOrderMark = 0xFEFF;

// The shares behind the mapped drives of one list, asked once for each drive letter.
class DriveShares {
 public:
  // The share's path for a path on a mapped drive, else the path as it is.
  std::wstring Rewrite(const wchar_t* path) {
    cWCS drive;
    cWCS rest;
    if (!SplitDrivePath(drive, rest, path)) return path;
    const wchar_t letter = path[0] >= L'a' && path[0] <= L'z' ? path[0] - L'a' + L'A' : path[0];
    std::wstring share;
    if (letter >= L'A' && letter <= L'Z') {
      Entry& entry = entries[letter - L'A'];
      if (!entry.asked) {
        entry.asked = true;
        entry.share = Share(drive, path);
      }
      share = entry.share;
    } else {
      share = Share(drive, path);
    }
    if (share.empty()) return path;
    if (share.back() != L'\\') share += L'\\';
    return share.append(rest.View());
  }

 private:
  struct Entry {
    bool asked = false;
    std::wstring share;
  };

  // Empty unless the drive is a mapped network drive whose connection can be read.
  static std::wstring Share(const cWCS& drive, const wchar_t* path) {
    if (GetDriveTypeW(drive.Text()) != DRIVE_REMOTE) return {};
    const wchar_t local[] = {path[0], L':', L'\0'};
    wchar_t remote[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    if (CallWNetGetConnection(local, remote, &length) != NO_ERROR) return {};
    remote[MAX_PATH - 1] = L'\0';
    return remote;
  }

  std::array<Entry, 26> entries;
};

bool WriteAll(HANDLE file, const void* bytes, DWORD count) {
  DWORD written = 0;
  return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

bool WriteLine(HANDLE file, const std::wstring& path) {
  const std::wstring line = path + L"\r\n";
  return WriteAll(file, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)));
}

// A name that may go into the list: it fits a path and cannot break a line.
bool IsListable(std::wstring_view name) {
  if (name.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  if (name.empty() || name.find_first_of(L"\r\n") != std::wstring_view::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}

}  // namespace

cFileList::~cFileList() {
  WipeMemory(listPath, sizeof listPath);
}

UINT cFileList::GetCount() const {
  return drop ? DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) : 0;
}

bool cFileList::GetFile(UINT index, wchar_t* output, UINT capacity) const {
  if (!drop || !output || capacity == 0 || index >= GetCount()) return false;
  const UINT length = DragQueryFileW(drop, index, nullptr, 0);
  if (length >= capacity) {
    output[0] = L'\0';
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return DragQueryFileW(drop, index, output, capacity) == length && length > 0;
}

bool cFileList::Walk(bool (*visit)(void* context, std::wstring_view name), void* context) const {
  if (!drop) return false;
  const SIZE_T size = GlobalSize(drop);
  const auto* block = static_cast<const BYTE*>(GlobalLock(drop));
  if (!block) return false;
  // Unlocking resets the last error, which must tell why a name was refused.
  struct Unlock {
    HGLOBAL memory;
    ~Unlock() {
      const LastErrorKeeper keeper;
      GlobalUnlock(memory);
    }
  } unlock{drop};
  if (size < sizeof(DROPFILES)) return false;
  const auto* header = reinterpret_cast<const DROPFILES*>(block);
  if (header->pFiles < sizeof(DROPFILES) || header->pFiles >= size) return false;
  const BYTE* at = block + header->pFiles;
  const BYTE* end = block + size;
  if (header->fWide) {
    const auto* name = reinterpret_cast<const wchar_t*>(at);
    const auto* last = reinterpret_cast<const wchar_t*>(end - (end - at) % sizeof(wchar_t));
    while (name < last && *name) {
      const wchar_t* stop = std::char_traits<wchar_t>::find(name, last - name, L'\0');
      if (!stop) return false;
      if (!visit(context, std::wstring_view(name, stop - name))) return false;
      name = stop + 1;
    }
    return name < last;
  }
  const auto* name = reinterpret_cast<const char*>(at);
  const auto* last = reinterpret_cast<const char*>(end);
  std::wstring wide;
  while (name < last && *name) {
    const char* stop = std::char_traits<char>::find(name, last - name, '\0');
    if (!stop) return false;
    const int count = static_cast<int>(stop - name);
    wide.resize(count);
    wide.resize(MultiByteToWideChar(CP_ACP, 0, name, count, wide.data(), count));
    if (!visit(context, wide)) return false;
    name = stop + 1;
  }
  return name < last;
}

const wchar_t* cFileList::WriteListFile(const wchar_t* firstLine) {
  if (!CreateTempFileName(listPath, kListPrefix, true)) return nullptr;
  const HandleHolder file(CreateFileLong(listPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!file) return nullptr;
  // Truncating the empty file that reserved the name was seen to keep its old attributes.
  SetFileAttributesLong(listPath, FILE_ATTRIBUTE_HIDDEN);
  if (!WriteAll(file.Get(), &kByteOrderMark, sizeof kByteOrderMark)) return nullptr;
  DriveShares shares;
  if (firstLine && (!IsListable(firstLine) || !WriteLine(file.Get(), shares.Rewrite(firstLine)))) {
    return nullptr;
  }
  if (GetCount() == 0) return listPath;
  const bool written = ForEachFile([&](std::wstring_view name) {
    return IsListable(name) && WriteLine(file.Get(), shares.Rewrite(std::wstring(name).c_str()));
  });
  if (!written) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return listPath;
}

bool WriteListLine(HANDLE file, const wchar_t* path, bool rewrite) {
  if (!path) return false;
  DriveShares shares;
  return WriteLine(file, rewrite ? shares.Rewrite(path) : std::wstring(path));
}

bool SplitDrivePath(cWCS& drive, cWCS& rest, const wchar_t* path) {
  if (!path) return false;
  const wchar_t* colon = wcschr(path, L':');
  if (!colon) return false;
  const wchar_t* split = colon[1] ? colon + 2 : colon + 1;
  drive.Assign(path, static_cast<int>(split - path));
  rest.Assign(split);
  return true;
}

}  // namespace orvelline
