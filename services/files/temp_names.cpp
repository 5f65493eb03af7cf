#include "services/files/temp_names.h"

#include <algorithm>
#include <ctime>
#include <string_view>

#include "core/memory/owned.h"
#include "core/text/bounded_text.h"
#include "core/text/plain_text.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"

namespace orvelline {
namespace {

// Eight hex digits.
constexpr int kCounterDigits = 8;

// The characters that MakeUniqueName puts into a name, in the order of their values.
constexpr std::wstring_view kNameAlphabet = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

DWORD NextCounter(DWORD counter) {
  // 0 stands for failure, so no name carries it.
  return counter == ~DWORD{0} ? 1 : counter + 1;
}

DWORD CounterFromClock() {
  const auto seconds = static_cast<DWORD>(std::time(nullptr));
  const DWORD counter = seconds ^ static_cast<DWORD>(std::clock());
  return counter ? counter : 1;
}

}  // namespace

DWORD CreateUniqueFile(const wchar_t* folder, const wchar_t* prefix, DWORD firstCounter,
                       wchar_t* path, HANDLE* handle, DWORD shareMode, DWORD flagsAndAttributes,
                       DWORD* error, const wchar_t* suffix, const wchar_t* templateFolder) {
  DWORD counter = firstCounter ? firstCounter : CounterFromClock();
  cWCS name;
  if (IsEmptyStrW(folder)) {
    if (!GetTempPathWCS(name, false)) {
      if (error) *error = GetLastError();
      return 0;
    }
  } else {
    name.Assign(folder);
  }
  if (name.GetAtFromEnd(0) != L'\\') name.Append(L'\\');
  const int folderLength = name.Length();
  if (!prefix) prefix = L"";
  if (!suffix) suffix = L"";

  // A cut path would name another file, so a name that does not fit is not made at all.
  const int nameLength = folderLength + StrLenW(prefix) + kCounterDigits + StrLenW(suffix);
  if (path && nameLength >= MAX_PATH) {
    if (error) *error = ERROR_FILENAME_EXCED_RANGE;
    return 0;
  }

  const bool makeFolder = flagsAndAttributes & FILE_ATTRIBUTE_DIRECTORY;
  const DWORD first = counter;
  do {
    name.SetLength(folderLength);
    name.AppendFormat(L"%s%08X%s", prefix, counter, suffix);
    HandleHolder created;
    if (makeFolder) {
      const BOOL made = templateFolder ? CreateDirectoryExW(templateFolder, name.Text(), nullptr)
                                       : CreateDirectoryW(name.Text(), nullptr);
      if (made) {
        created.Reset(CreateFileLong(name.Text(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!created) {
          // Made but not opened: going on would make one folder after another.
          if (error) *error = GetLastError();
          LastErrorKeeper keeper;
          RemoveDirectoryW(name.Text());
          return 0;
        }
      }
    } else {
      created.Reset(CreateFileLong(name.Text(), GENERIC_READ | GENERIC_WRITE, shareMode, nullptr,
                                   CREATE_NEW, flagsAndAttributes, nullptr));
    }
    if (error) *error = GetLastError();
    if (created) {
      if (path) StrCopy(path, name.Text(), MAX_PATH, Terminator::kForce);
      *handle = created.Detach();
      return counter;
    }
    if (!PathExists(name.Text())) return 0;
    counter = NextCounter(counter);
  } while (counter != first);
  return 0;
}

DWORD CreateUniqueFileName(const wchar_t* folder, const wchar_t* prefix, DWORD firstCounter,
                           wchar_t* path, DWORD* error) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  const DWORD counter =
      CreateUniqueFile(folder, prefix, firstCounter, path, &handle, FILE_SHARE_READ,
                       FILE_ATTRIBUTE_NORMAL, error, L".tmp", nullptr);
  HandleHolder closed(handle);
  return counter;
}

bool CreateTempFileInTempDir(wchar_t* path, const wchar_t* prefix, bool shortForm, HANDLE* handle,
                             DWORD shareMode) {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetTempPathMake(MAX_PATH, folder, false);
  if (length == 0 || length >= MAX_PATH) return false;
  if (!PathExists(folder) && !CreateDirectoryLong(folder)) return false;
  if (shortForm) {
    wchar_t shortFolder[MAX_PATH];
    const DWORD shortLength = GetShortPathLong(folder, shortFolder, MAX_PATH);
    if (shortLength == 0 || shortLength >= MAX_PATH) return false;
    std::copy_n(shortFolder, shortLength + 1, folder);
  }
  DWORD error = 0;
  return CreateUniqueFile(folder, prefix, 0, path, handle, shareMode, FILE_ATTRIBUTE_NORMAL, &error,
                          L".tmp", nullptr) != 0;
}

bool CreateTempFileName(wchar_t* path, const wchar_t* prefix, bool shortForm) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  const bool created = CreateTempFileInTempDir(path, prefix, shortForm, &handle, FILE_SHARE_READ);
  HandleHolder closed(handle);
  return created;
}

DWORD GetTempPathMake(DWORD size, wchar_t* buffer, bool doNotCreate) {
  const DWORD length = GetTempPathW(size, buffer);
  if (length == 0 || length >= size || doNotCreate) return length;
  if (AccessLongPath(buffer, kAccessExists) == 0 || CreateDirectoryW(buffer, nullptr)) {
    return length;
  }
  return 0;
}

int GetTempPathWCS(cWCS& out, bool doNotCreate) {
  // Only the call that fills the string makes the folder.
  return AskTwice(out, [&](wchar_t* buffer, DWORD size) {
    return GetTempPathMake(size, buffer, !buffer || doNotCreate);
  });
}

bool MakeUniqueName(wchar_t* out, const wchar_t* path, int cut, bool retryShorter) {
  // `out` may be `path` itself, which each attempt changes.
  wchar_t original[MAX_PATH];
  const int nameStart = SplitPathAt(path, nullptr, nullptr);
  if (nameStart == 0 || !StrCopyWhole(original, path, MAX_PATH)) return false;
  const int nameLength = StrLenW(original + nameStart);
  if (cut < 0) cut = 0;

  if (cut >= nameLength) {
    if (!retryShorter) return false;
    for (int shorter = nameLength - 1; shorter >= 1; --shorter) {
      if (MakeUniqueName(out, original, shorter, false)) return true;
    }
    return false;
  }

  std::copy_n(original, MAX_PATH, out);
  const int end = nameStart + nameLength - cut;
  out[end] = 0;
  const auto isFree = [&] { return !PathExists(out); };
  for (int position = end - 1; position >= nameStart; --position) {
    if (out[position] == L' ') out[position] = kNameAlphabet.back();
    if (isFree()) return true;
    for (size_t letter = kNameAlphabet.size() - 1; letter >= 1; --letter) {
      out[position] = kNameAlphabet[letter];
      if (isFree()) return true;
    }
    out[position] = kNameAlphabet.front();
  }
  return false;
}

}  // namespace orvelline
