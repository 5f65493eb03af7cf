#include "services/files/folder_size.h"

#include <utility>
#include <vector>

#include "core/text/plain_text.h"
#include "services/files/file_info.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"

namespace orvelline {
namespace {

// Moves to the next entry other than "." and "..". False at the end of the listing.
bool NextEntry(HANDLE listing, WIN32_FIND_DATAW& entry) {
  do {
    if (!FindNextFileW(listing, &entry)) return false;
  } while (IsDotsEntry(entry));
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
  WIN32_FIND_DATAW& entry = record.data;
  if (IsDotsEntry(entry) && !NextEntry(record.handle.Get(), entry)) return 0;
  Increment(folderCount);

  // The listings of the folders on the way down, the top's first, are kept on the heap, so that
  // a tree of any depth fits the thread's stack. `path` holds the folder part of the deepest one.
  struct Listing {
    SearchHolder handle;
    int folderLength;
  };
  std::vector<Listing> open;
  open.push_back({std::move(record.handle), record.folderLength});
  cWCS path(record.text.Text(), record.folderLength);
  uint64_t total = 0;
  for (;;) {
    const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Below the top level, junctions and folder links are always passed over.
    const bool skipped = isFolder && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                         (skipReparsePoints || open.size() > 1);
    if (!skipped) {
      path.SetLength(open.back().folderLength);
      path.Append(entry.cFileName);
      if (!isFolder) Increment(fileCount);
      if (streams) {
        // An entry whose size cannot be found adds nothing.
        const uint64_t onDisk = GetFileStreamsSize(path.Text());
        if (onDisk != kUnknownSize) total += onDisk;
      } else {
        total += (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
      }
      if (isFolder) {
        path.Append(L'\\');
        const int folderLength = path.Length();
        path.Append(L'*');
        // A folder that cannot be listed, or holds nothing, adds nothing and is not counted.
        SearchHolder listing(FindFirstFileLong(path.Text(), &entry));
        if (listing && (!IsDotsEntry(entry) || NextEntry(listing.Get(), entry))) {
          Increment(folderCount);
          open.push_back({std::move(listing), folderLength});
          continue;
        }
      }
    }
    while (!NextEntry(open.back().handle.Get(), entry)) {
      open.pop_back();
      if (open.empty()) return total;
    }
  }
}

}  // namespace orvelline
