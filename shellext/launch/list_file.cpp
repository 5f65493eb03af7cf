#include "shellext/launch/list_file.h"

#include <shlobj.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/owned.h"
#include "core/memory/wipe.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"
#include "services/files/temp_names.h"
#include "services/files/volumes.h"

namespace orvelline {
namespace {

constexpr wchar_t kListPrefix[] = L"s64_";
constexpr char16_t kByteOrderMark = 0xFEFF;

// Where a drive path splits into its drive ("X:\\") and the rest: behind the character that
// follows the first colon. npos for a path without a colon.
size_t DriveSplit(std::wstring_view path) {
  const size_t colon = path.find(L':');
  if (colon == std::wstring_view::npos) return colon;
  return colon + 1 < path.size() ? colon + 2 : colon + 1;
}

// The shares behind the mapped drives of one list, asked once for each drive letter.
class DriveShares {
 public:
  // The path that the list gives for `path`, into `listed`: the share's path for a path on a
  // mapped drive, else the path as it is.
  void Rewrite(std::wstring_view path, std::wstring& listed) {
    const size_t split = DriveSplit(path);
    const std::wstring* share = split == std::wstring_view::npos ? nullptr : ShareOf(path, split);
    if (share && !share->empty()) {
      listed.assign(*share);
      if (listed.back() != L'\\') listed += L'\\';
      listed.append(path.substr(split));
    } else {
      listed.assign(path);
    }
  }

 private:
  struct Entry {
    bool asked = false;
    std::wstring share;
  };

  const std::wstring* ShareOf(std::wstring_view path, size_t split) {
    const wchar_t first = path[0];
    const wchar_t letter = first >= L'a' && first <= L'z' ? first - L'a' + L'A' : first;
    const bool cached = letter >= L'A' && letter <= L'Z';
    Entry& entry = cached ? entries[letter - L'A'] : uncached;
    if (!cached || !entry.asked) {
      entry.asked = true;
      entry.share = Share(std::wstring(path.substr(0, split)), first);
    }
    return &entry.share;
  }

  // Empty unless the drive is a mapped network drive whose connection can be read.
  static std::wstring Share(const std::wstring& drive, wchar_t first) {
    if (GetDriveTypeW(drive.c_str()) != DRIVE_REMOTE) return {};
    const wchar_t local[] = {first, L':', L'\0'};
    wchar_t remote[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    if (CallWNetGetConnection(local, remote, &length) != NO_ERROR) return {};
    remote[MAX_PATH - 1] = L'\0';
    return remote;
  }

  std::array<Entry, 26> entries;
  Entry uncached;
};

bool WriteAll(HANDLE file, const void* bytes, DWORD count) {
  DWORD written = 0;
  return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

// A name that may go into the list: a full path that fits and cannot break a line. The shell lists
// full paths only; any other name comes from a damaged list, and would name a file in the current
// folder of whoever reads it.
bool IsListable(std::wstring_view name) {
  if (name.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  if (!IsFullPath(name) || name.find_first_of(L"\r\n") != std::wstring_view::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}

// Writes `name` as one line, through `shares` (may be null) when the names on mapped drives are to
// go as the shares' paths; `line` is the buffer to build it in. Nothing is written for a name
// that cannot be listed, as it is given or as it would be written: the share's name in front of a
// name that fits a path may make a line that fits none, and a reader that holds it in a path
// buffer would cut it to the name of another file.
bool WriteName(HANDLE file, std::wstring_view name, DriveShares* shares, std::wstring& line) {
  if (!IsListable(name)) return false;
  if (shares) {
    shares->Rewrite(name, line);
    if (!IsListable(line)) return false;
  } else {
    line.assign(name);
  }
  line.append(L"\r\n");
  return WriteAll(file, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)));
}

// The names of a drop list, locked for as long as this lives. A block too small for its header,
// or whose names start outside it, is not valid.
class LockedNames {
 public:
  explicit LockedNames(HDROP drop)
      : memory(drop), block(drop ? static_cast<const BYTE*>(GlobalLock(drop)) : nullptr) {
    if (!block) return;
    const SIZE_T size = GlobalSize(memory);
    const auto* header = reinterpret_cast<const DROPFILES*>(block);
    if (size < sizeof(DROPFILES) || header->pFiles < sizeof(DROPFILES) || header->pFiles >= size) {
      return;
    }
    wide = header->fWide != FALSE;
    start = block + header->pFiles;
    end = block + size;
    if (!wide) return;
    end -= (end - start) % sizeof(wchar_t);
    // Wide names behind an odd offset cannot be read in place as characters: they are read from
    // an aligned copy.
    if (end > start && reinterpret_cast<uintptr_t>(start) % alignof(wchar_t) != 0) {
      aligned.resize((end - start) / sizeof(wchar_t));
      std::memcpy(aligned.data(), start, end - start);
      start = reinterpret_cast<const BYTE*>(aligned.data());
      end = reinterpret_cast<const BYTE*>(aligned.data() + aligned.size());
    }
  }
  LockedNames(const LockedNames&) = delete;
  LockedNames& operator=(const LockedNames&) = delete;
  // Unlocking resets the last error, which must tell why a name was refused.
  ~LockedNames() {
    const LastErrorKeeper keeper;
    WipeMemory(aligned.data(), aligned.size() * sizeof(wchar_t));
    if (block) GlobalUnlock(memory);
  }

  bool IsValid() const { return start != nullptr; }
  bool IsWide() const { return wide; }
  const void* Start() const { return start; }
  const void* End() const { return end; }

 private:
  HGLOBAL memory;
  const BYTE* block;
  const BYTE* start = nullptr;
  const BYTE* end = nullptr;
  bool wide = false;
  std::vector<wchar_t> aligned;
};

// Whether any of the units packed into `word` is zero.
template <class Unit>
bool HasZeroUnit(uint64_t word) {
  constexpr uint64_t kOnes = ~uint64_t{0} / static_cast<Unit>(~Unit{0});
  constexpr uint64_t kHighBits = kOnes << (sizeof(Unit) * 8 - 1);
  return ((word - kOnes) & ~word & kHighBits) != 0;
}

// The number of names up to the list's empty one, 0 for a list that never ends inside its block.
// A right-click asks for the count of every selection, so the names are skipped a word at a time.
template <class Unit>
UINT CountNames(const Unit* at, const Unit* end) {
  constexpr ptrdiff_t kPerWord = sizeof(uint64_t) / sizeof(Unit);
  UINT count = 0;
  bool afterTerminator = true;
  while (at < end) {
    if (end - at >= kPerWord) {
      uint64_t word;
      std::memcpy(&word, at, sizeof word);
      if (!HasZeroUnit<Unit>(word)) {
        at += kPerWord;
        afterTerminator = false;
        continue;
      }
    }
    if (*at++ != 0) {
      afterTerminator = false;
    } else if (afterTerminator) {
      return count;
    } else {
      ++count;
      afterTerminator = true;
    }
  }
  return 0;
}

}  // namespace

cFileList::~cFileList() {
  WipeMemory(listPath, sizeof listPath);
}

UINT cFileList::GetCount() const {
  const LockedNames names(drop);
  if (!names.IsValid()) return 0;
  return names.IsWide() ? CountNames(static_cast<const uint16_t*>(names.Start()),
                                     static_cast<const uint16_t*>(names.End()))
                        : CountNames(static_cast<const uint8_t*>(names.Start()),
                                     static_cast<const uint8_t*>(names.End()));
}

bool cFileList::GetFile(UINT index, wchar_t* output, UINT capacity) const {
  if (!output || capacity == 0) return false;
  // Walked within the list's block, and only up to the index: a damaged list whose names run
  // past its block, or start outside it, gives no name at all.
  UINT at = 0;
  DWORD refusal = ERROR_SUCCESS;
  bool found = false;
  ForEachFile([&](std::wstring_view name) {
    if (at++ < index) return true;
    found = true;
    if (name.size() >= capacity) {
      refusal = ERROR_FILENAME_EXCED_RANGE;
    } else if (!IsFullPath(name)) {
      refusal = ERROR_INVALID_NAME;
    } else {
      name.copy(output, name.size());
      output[name.size()] = L'\0';
    }
    return false;
  });
  if (!found) return false;
  if (refusal == ERROR_SUCCESS) return true;
  output[0] = L'\0';
  SetLastError(refusal);
  return false;
}

bool cFileList::Walk(bool (*visit)(void* context, std::wstring_view name), void* context) const {
  const LockedNames names(drop);
  if (!names.IsValid()) return false;
  if (names.IsWide()) {
    const auto* name = static_cast<const wchar_t*>(names.Start());
    const auto* last = static_cast<const wchar_t*>(names.End());
    while (name < last && *name) {
      const wchar_t* stop = std::char_traits<wchar_t>::find(name, last - name, L'\0');
      if (!stop) return false;
      if (!visit(context, std::wstring_view(name, stop - name))) return false;
      name = stop + 1;
    }
    return name < last;
  }
  const auto* name = static_cast<const char*>(names.Start());
  const auto* last = static_cast<const char*>(names.End());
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
  std::wstring line;
  // Why a name was refused or its line not written; a list that is itself damaged has no reason
  // of its own, and the last error still holds what the opening above left there.
  DWORD refusal = ERROR_INVALID_DATA;
  const auto write = [&](std::wstring_view name) {
    const bool written = WriteName(file.Get(), name, &shares, line);
    if (!written) refusal = GetLastError();
    return written;
  };
  if ((firstLine && !write(firstLine)) || !ForEachFile(write)) {
    SetLastError(refusal);
    return nullptr;
  }
  return listPath;
}

bool WriteListLine(HANDLE file, const wchar_t* path, bool rewrite) {
  if (!path) return false;
  DriveShares shares;
  std::wstring line;
  return WriteName(file, path, rewrite ? &shares : nullptr, line);
}

bool SplitDrivePath(cWCS& drive, cWCS& rest, const wchar_t* path) {
  if (!path) return false;
  const size_t split = DriveSplit(path);
  if (split == std::wstring_view::npos) return false;
  drive.Assign(path, static_cast<int>(split));
  rest.Assign(path + split);
  return true;
}

}  // namespace orvelline
