#include "services/files/folder_size.h"

#include "core/text/plain_text.h"
#include "services/files/file_info.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"

namespace orvelline {
namespace {

// Moves to the next entry other than "." and "..". False at the end of the listing, whose error
// the record keeps.
bool NextEntry(cFindFile& record) {
  do {
    if (!FindNextFileW(record.handle.Get(), &record.data)) {
      record.lastError = GetLastError();
      return false;
    }
  } while (IsDotsEntry(record.data));
  return true;
}

void Increment(DWORD* count) {
  if (count) ++*count;
}

}  // namespace

void InitFindFile(cFindFile& record, const wchar_t* folder, const wchar_t* pattern) {
  record.data = {};
  record.handle.Close();
  record.text.Release();
  record.folderLength = 0;
  record.lastError = 0;
  if (!folder) return;
  if (!*folder || IsBareDrive(folder)) {
    record.lastError = ERROR_FILE_NOT_FOUND;
    return;
  }
  record.text.Assign(folder);
  if (record.text.GetAtFromEnd(0) != L'\\') record.text.Append(L'\\');
  record.folderLength = record.text.Length();
  record.text.SetLength(record.folderLength + kFindNameRoom);
  wchar_t* const name = record.text.Data() + record.folderLength;
  const wchar_t* const wanted = pattern ? pattern : L"*";
  const int length = StrLenBounded(wanted, kFindNameRoom - 1);
  CopyWChars(name, wanted, length);
  name[length] = 0;
}

uint64_t GetFolderSize(const wchar_t* folder, DWORD* folderCount, DWORD* fileCount, bool streams,
                       bool skipReparsePoints) {
  cFindFile record;
  InitFindFile(record, folder);
  if (record.lastError != 0 || record.folderLength == 0) return 0;
  record.handle.Reset(FindFirstFileLong(record.text.Text(), &record.data, &record.lastError));
  if (!record.handle) return 0;
  if (IsDotsEntry(record.data) && !NextEntry(record)) return 0;
  Increment(folderCount);

  uint64_t total = 0;
  do {
    const WIN32_FIND_DATAW& entry = record.data;
    const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder && skipReparsePoints && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      continue;
    }
    cWCS path(record.text.Text(), record.folderLength);
    path.Append(entry.cFileName);
    if (isFolder) {
      total += GetFolderSize(path.Text(), folderCount, fileCount, streams, true);
    } else {
      Increment(fileCount);
    }
    if (streams) {
      // An entry whose size cannot be found adds nothing.
      const uint64_t onDisk = GetFileStreamsSize(path.Text());
      if (onDisk != kUnknownSize) total += onDisk;
    } else {
      total += (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    }
  } while (NextEntry(record));
  return total;
}

}  // namespace orvelline
