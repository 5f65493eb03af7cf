#include "services/files/file_operations.h"

#include <utility>
#include <vector>

#include "core/binding/bound_function.h"
#include "core/memory/owned.h"
#include "core/text/bounded_text.h"
#include "core/text/wide_string.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"
#include "services/files/temp_names.h"
#include "services/files/volumes.h"

namespace orvelline {
namespace {

using CopyFileEx = BoundFunction<kKernelLibrary, "CopyFileExW", decltype(::CopyFileExW)>;

// Only these say that a path is not there; a drive that is not ready, a share that is offline or
// a parent that may not be read leave it unknown.
bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The attributes that SetFileAttributesW takes; the others are the file system's own.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

BOOL SetSettableAttributes(const wchar_t* path, DWORD attributes) {
  attributes &= kSettableAttributes;
  return SetFileAttributesLong(path, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

// Lifts the read-only attribute that would refuse a deletion, for the life of the object, and then
// puts the attributes back unless the entry went: what a deletion leaves, it leaves as it was.
class ReadOnlyLifted {
 public:
  ReadOnlyLifted(const wchar_t* entryPath, DWORD entryAttributes)
      : path(entryPath), attributes(entryAttributes) {
    lifted = (attributes & FILE_ATTRIBUTE_READONLY) &&
             SetSettableAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  ReadOnlyLifted(const ReadOnlyLifted&) = delete;
  ReadOnlyLifted& operator=(const ReadOnlyLifted&) = delete;
  ~ReadOnlyLifted() {
    if (!lifted || gone) return;
    LastErrorKeeper keeper;
    SetSettableAttributes(path, attributes);
  }

  void Gone() { gone = true; }

 private:
  const wchar_t* path;
  DWORD attributes;
  bool lifted = false;
  bool gone = false;
};

// Deletes a file, lifting its read-only attribute for the deletion. 0, or why it stayed.
DWORD DeleteOneFile(const wchar_t* path, DWORD attributes) {
  ReadOnlyLifted writable(path, attributes);
  DWORD error = 0;
  if (!DeleteFileLong(path, &error)) return error;
  writable.Gone();
  return 0;
}

// What the first look at a path that is to be deleted decided.
enum class FirstLook {
  kGone,    // It is not there, or it was a file and is deleted now.
  kStays,   // The error says why.
  kFolder,  // A folder, still to be removed.
};

// Looks the path up, into `found`, and deletes a file when `force` allows it. `error` receives
// what DeleteFolderTree gives for all but a folder.
FirstLook LookBeforeDeleting(const wchar_t* path, WIN32_FIND_DATAW& found, DWORD* error,
                             bool force) {
  DWORD lookupError = 0;
  if (!GetFileFindData(path, &found, &lookupError)) {
    if (IsMissing(lookupError)) return FirstLook::kGone;
    SetError(error, lookupError);
    SetLastError(lookupError);
    return FirstLook::kStays;
  }
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FirstLook::kFolder;
  if (!force) {
    SetError(error, ERROR_INVALID_PARAMETER);
    return FirstLook::kStays;
  }
  if (const DWORD stayed = DeleteOneFile(path, found.dwFileAttributes)) {
    SetError(error, stayed);
    return FirstLook::kStays;
  }
  SetError(error, ERROR_INVALID_PARAMETER);
  return FirstLook::kGone;
}

// What became of a folder whose removal was asked for.
struct Removal {
  bool gone;
  // Why it stays; for a folder that is gone, the failure of a removal that was not needed.
  DWORD error;
};

// Removes a folder whose contents are gone and looks again: only a folder that can no longer be
// found is gone. Its read-only attribute is lifted for the removal.
Removal RemoveEmptiedFolder(const wchar_t* path, DWORD attributes) {
  ReadOnlyLifted writable(path, attributes);
  const BOOL removed = RetryWithLongPaths(
      FALSE, [](const wchar_t* folder) { return RemoveDirectoryW(folder); }, path);
  Removal removal{false, removed ? 0 : GetLastError()};
  DWORD lookupError = 0;
  if (GetFileFindData(path, nullptr, &lookupError)) {
    if (removed) removal.error = ERROR_FILE_EXISTS;
  } else if (IsMissing(lookupError)) {
    writable.Gone();
    removal.gone = true;
  } else if (removed) {
    // Removed, as far as the system said, but whether it is gone cannot be seen.
    removal.error = lookupError;
  }
  return removal;
}

// Why an entry of a listing stayed, from what its deletion reported: 0 when it is gone.
DWORD StayedFor(bool gone, DWORD error) {
  if (gone) return 0;
  return error ? error : ERROR_DIR_NOT_EMPTY;
}

// Removes a folder of the walk whose contents are gone: 0 when it is gone, else why it stays.
DWORD RemoveWalkedFolder(const wchar_t* path, DWORD attributes) {
  const Removal removal = RemoveEmptiedFolder(path, attributes);
  return StayedFor(removal.gone, removal.error);
}

// Opens the listing of the folder that `path` names, with its first entry in `entry`; `path` is
// as it was afterwards. 0 also when there is nothing to list: an empty listing, a folder that is
// not there or a file. Otherwise the error that keeps the folder from being listed.
DWORD OpenListing(cWCS& path, WIN32_FIND_DATAW& entry, SearchHolder& listing) {
  const int folderLength = path.Length();
  if (path.GetAtFromEnd(0) != L'\\') path.Append(L'\\');
  path.Append(L'*');
  DWORD listError = 0;
  listing.Reset(FindFirstFileLong(path.Text(), &entry, &listError));
  path.SetLength(folderLength);
  if (listing || listError == ERROR_FILE_NOT_FOUND) return 0;
  WIN32_FIND_DATAW found;
  DWORD lookupError = 0;
  DWORD failure = 0;
  if (GetFileFindData(path.Text(), &found, &lookupError)) {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) failure = listError;
  } else if (!IsMissing(lookupError)) {
    failure = lookupError;
  }
  if (failure) SetLastError(failure);
  return failure;
}

// A folder of the walk whose listing is open.
struct ListedFolder {
  int pathLength;    // Its path, without the '\' that its entries add.
  DWORD attributes;  // As its look-up found them, for its removal.
  SearchHolder listing;
  DWORD stayed = 0;  // Why the last of its entries that stayed is still there.
};

// Deletes everything below the folder that `path` names, each folder's entries before the folder
// itself. The folders whose listings are open are kept on the heap, so that a tree of any depth
// fits the thread's stack. Without `force` the walk ends at the first entry that stays. 0 when
// nothing stayed; otherwise why the last entry of the top folder that stayed is still there, or
// why the top folder cannot be listed. `path` is as it was afterwards.
DWORD DeleteContents(cWCS& path, bool force) {
  WIN32_FIND_DATAW entry{};
  std::vector<ListedFolder> open;
  {
    SearchHolder listing;
    if (const DWORD failure = OpenListing(path, entry, listing); failure || !listing) {
      return failure;
    }
    open.push_back({path.Length(), 0, std::move(listing)});
  }
  DWORD stayed = 0;
  for (;;) {
    if (!IsDotsEntry(entry)) {
      path.SetLength(open.back().pathLength);
      if (path.GetAtFromEnd(0) != L'\\') path.Append(L'\\');
      path.Append(entry.cFileName);
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        stayed = DeleteOneFile(path.Text(), entry.dwFileAttributes);
      } else {
        WIN32_FIND_DATAW found{};
        DWORD error = 0;
        const FirstLook look = LookBeforeDeleting(path.Text(), found, &error, force);
        if (look != FirstLook::kFolder) {
          stayed = StayedFor(look == FirstLook::kGone, error);
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
          // What a junction or folder link holds belongs to its target.
          stayed = RemoveWalkedFolder(path.Text(), found.dwFileAttributes);
        } else {
          SearchHolder listing;
          stayed = OpenListing(path, entry, listing);
          if (listing) {
            open.push_back({path.Length(), found.dwFileAttributes, std::move(listing)});
            continue;
          }
          if (!stayed) stayed = RemoveWalkedFolder(path.Text(), found.dwFileAttributes);
        }
      }
    }
    // Moves on to the next entry, finishing on the way each folder whose listing has ended.
    for (;;) {
      ListedFolder& folder = open.back();
      if (stayed) folder.stayed = stayed;
      stayed = 0;
      if (!folder.stayed || force) {
        if (FindNextFileW(folder.listing.Get(), &entry)) break;
        // A listing that breaks off leaves entries that it never showed.
        if (const DWORD end = GetLastError(); end != ERROR_NO_MORE_FILES) folder.stayed = end;
      }
      if (open.size() == 1) return folder.stayed;
      const int pathLength = folder.pathLength;
      const DWORD attributes = folder.attributes;
      stayed = folder.stayed;
      // The listing is closed before the folder's removal.
      open.pop_back();
      path.SetLength(pathLength);
      if (!stayed) stayed = RemoveWalkedFolder(path.Text(), attributes);
    }
  }
}

// The name by which two paths are told to lie on one volume or not: the volume's GUID name, or
// for a share, which has none, its root. False when neither can be found.
bool FindVolume(const wchar_t* path, wchar_t (&volume)[MAX_PATH]) {
  wchar_t root[MAX_PATH] = {};
  volume[0] = 0;
  if (!GetRootFolder(root, path, true, volume)) return false;
  if (!volume[0]) StrCopy(volume, root, MAX_PATH, Terminator::kForce);
  return true;
}

bool OnOneVolume(const wchar_t* first, const wchar_t* second) {
  wchar_t firstVolume[MAX_PATH];
  wchar_t secondVolume[MAX_PATH];
  return FindVolume(first, firstVolume) && FindVolume(second, secondVolume) &&
         CompareStringOrdinal(firstVolume, -1, secondVolume, -1, TRUE) == CSTR_EQUAL;
}

// For a path that gives the walk no folder of its own: the empty path, and a bare drive, whose
// listing "D:\*" would show the drive's root while the removals acted on its current folder.
int RefuseFolder(DWORD* error) {
  SetLastError(ERROR_INVALID_PARAMETER);
  SetError(error, ERROR_INVALID_PARAMETER);
  return 0;
}

}  // namespace

BOOL CopyFileExLong(const wchar_t* source, const wchar_t* target, LPPROGRESS_ROUTINE progress,
                    void* progressData, BOOL* cancel, DWORD flags) {
  if (CopyFileEx::Binding().getLastError() == CDll::kBound) {
    return CopyFileEx::Call(source, target, progress, progressData, cancel, flags);
  }
  return CopyFileLong(source, target, (flags & COPY_FILE_FAIL_IF_EXISTS) != 0);
}

int ReplaceFileAtReboot(const wchar_t* source, const wchar_t* target) {
  wchar_t folder[MAX_PATH] = {};
  const DWORD folderLength = GetTempPathMake(MAX_PATH, folder, false);
  if (folderLength == 0 || folderLength >= MAX_PATH) return 0;
  // At the restart the copy is renamed into the target's place, and a rename stays on its volume.
  if (!OnOneVolume(folder, target)) {
    SetLastError(ERROR_NOT_SAME_DEVICE);
    return 0;
  }
  wchar_t copy[MAX_PATH] = {};
  if (!CreateUniqueFileName(folder, L"OVS", 0, copy)) return 0;
  // A separate deletion of the target could be carried out without the rename that was to
  // follow it; one replacing rename cannot.
  if (!CopyFileLong(source, copy, FALSE) ||
      !MoveFileExLong(copy, target, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)) {
    LastErrorKeeper keeper;
    DeleteFileLong(copy);
    return 0;
  }
  return 1;
}

int CreateFolderTree(const wchar_t* folder, DWORD* error) {
  if (!folder) return 0;
  if (IsBareDrive(folder)) return 1;
  if (AccessLongPath(folder, kAccessExists) == 0) {
    if (IsDirectory(folder)) return 1;
    // A file stands where the folder should be.
    SetLastError(ERROR_ALREADY_EXISTS);
    SetError(error, ERROR_ALREADY_EXISTS);
    return 0;
  }
  const DWORD missing = GetLastError();
  SetError(error, missing);
  if (missing == ERROR_BAD_NETPATH || missing == ERROR_BAD_PATHNAME) return 0;

  wchar_t parent[MAX_PATH] = {};
  wchar_t name[MAX_PATH] = {};
  if (SplitPathAt(folder, parent, name) == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    SetError(error, ERROR_PATH_NOT_FOUND);
    return 0;
  }
  CreateFolderTree(parent);
  DWORD created = 0;
  const bool exists = CreateDirectoryLong(folder, nullptr, &created);
  SetError(error, created);
  return exists ? 1 : 0;
}

int EnsureParentFolder(const wchar_t* path) {
  cWCS folder;
  SplitPath(path, &folder, nullptr);
  return CreateFolderTree(folder.Text());
}

HANDLE CreateFileMakeDirs(const wchar_t* path, DWORD desiredAccess, DWORD shareMode,
                          SECURITY_ATTRIBUTES* security, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile, DWORD* error) {
  const auto create = [&] {
    return CreateFileLong(path, desiredAccess, shareMode, security, creationDisposition,
                          flagsAndAttributes, templateFile);
  };
  HANDLE file = create();
  if (file != INVALID_HANDLE_VALUE) return file;
  SetError(error, GetLastError());
  cWCS folder;
  SplitPath(path, &folder, nullptr);
  if (!folder.IsEmpty()) {
    const DWORD failure = GetLastError();
    if (AccessLongPath(folder.Text(), kAccessExists) != 0 && CreateFolderTree(folder.Text())) {
      file = create();
    } else {
      SetLastError(failure);
    }
  }
  SetError(error, GetLastError());
  return file;
}

int DeleteFolderContents(const wchar_t* folder, DWORD* error, bool force) {
  // An empty path would list the root of the current drive.
  if (!folder || !*folder || IsBareDrive(folder)) return RefuseFolder(error);
  cWCS path(folder);
  const DWORD stayed = DeleteContents(path, force);
  SetError(error, stayed);
  return stayed == 0 ? 1 : 0;
}

int DeleteFolderTree(const wchar_t* path, bool withContents, DWORD* error, bool force) {
  if (IsBareDrive(path)) return RefuseFolder(error);
  WIN32_FIND_DATAW found{};
  switch (LookBeforeDeleting(path, found, error, force)) {
    case FirstLook::kGone:
      return 1;
    case FirstLook::kStays:
      return 0;
    case FirstLook::kFolder:
      break;
  }
  // What a junction or folder link holds belongs to its target.
  const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (withContents && !isLink && !DeleteFolderContents(path, error, force)) return 0;
  const Removal removal = RemoveEmptiedFolder(path, found.dwFileAttributes);
  SetError(error, removal.error);
  return removal.gone ? 1 : 0;
}

}  // namespace orvelline
