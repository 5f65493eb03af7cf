#include "services/files/paths.h"

#include <algorithm>
#include <climits>

#include "core/text/bounded_text.h"
#include "core/text/plain_text.h"
#include "services/files/long_path.h"

namespace orvelline {
namespace {

// Where the char and wide splits part ways.
struct SplitRules {
  int lowestIndex;     // The search for the separator stops here.
  int folderLimit;     // A folder part this long or longer does not fit.
  int nameRoom;        // The name buffer's room, terminator included.
  bool longNameFails;  // Whether a name that does not fit makes the split fail.
};

template <class Char>
int SplitAtLast(const Char* path, Char* folder, Char* name, Char separator,
                const SplitRules& rules) {
  const int length = StrLen(path);
  int at = length - 1;
  while (at >= rules.lowestIndex && path[at] != separator) --at;
  const bool found = at >= rules.lowestIndex;
  const int folderLength = found ? at : 0;
  if (folder && folderLength >= rules.folderLimit) return 0;
  if (folder) {
    std::copy_n(path, folderLength, folder);
    folder[folderLength] = 0;
  }
  const int nameStart = found ? at + 1 : 0;
  const bool nameFits = length - nameStart < rules.nameRoom;
  if (name)
    StrCopy(name, nameFits ? path + nameStart : nullptr, rules.nameRoom, Terminator::kForce);
  if (name && found && !nameFits && rules.longNameFails) return 0;
  return nameStart;
}

// The folder that holds the last part of `folder`; empty when it has no backslash.
void CutLastPart(cWCS& folder) {
  cWCS parent;
  SplitPath(folder.Text(), &parent, nullptr);
  folder.Swap(parent);
}

}  // namespace

int SplitPathAt(const wchar_t* path, wchar_t* folder, wchar_t* name, wchar_t separator) {
  return SplitAtLast(path, folder, name, separator,
                     {.lowestIndex = 0,
                      .folderLimit = kPathPartRoom,
                      .nameRoom = kPathPartRoom,
                      .longNameFails = true});
}

int SplitPathA(const char* path, char* folder, char* name) {
  return SplitAtLast(
      path, folder, name, '\\',
      {.lowestIndex = 1, .folderLimit = INT_MAX, .nameRoom = MAX_PATH, .longNameFails = false});
}

int SplitPath(const wchar_t* path, cWCS* folder, cWCS* name) {
  const int length = StrLenW(path);
  int at = length - 1;
  while (at >= 0 && path[at] != L'\\') --at;
  if (folder) folder->Assign(path, std::max(at, 0));
  if (name) name->Assign(path ? path + at + 1 : nullptr, length - at - 1);
  return at + 1;
}

void MakePath(wchar_t* output, const wchar_t* drive, const wchar_t* folder, const wchar_t* name,
              const wchar_t* extension) {
  std::fill_n(output, MAX_PATH, L'\0');
  int used = 0;
  const auto append = [&](const wchar_t* part) {
    const int count = StrLenBoundedW(part, kPathPartRoom - used);
    std::copy_n(part, count, output + used);
    used += count;
  };
  // An empty output gets no backslash: that would turn a name into a path from the root.
  const auto endWithBackslash = [&] {
    if (used > 0 && output[used - 1] != L'\\' && used < kPathPartRoom) output[used++] = L'\\';
  };
  if (drive) {
    append(drive);
    endWithBackslash();
  }
  if (folder) {
    append(folder);
    endWithBackslash();
  }
  if (name) append(name);
  if (extension) {
    if (!(used > 0 && output[used - 1] == L'.') && extension[0] != L'.') append(L".");
    append(extension);
  }
}

const wchar_t* AppendRelativePath(cWCS& folder, const wchar_t* relative) {
  if (IsEmptyStrW(relative)) return folder.Text();
  bool hadBackslash = false;
  while (folder.Length() > 0 && folder.GetAtFromEnd(0) == L'\\') {
    folder.SetLength(folder.Length() - 1);
    hadBackslash = true;
  }

  const std::wstring_view dots(relative);
  std::wstring_view rest = dots;
  if (dots == L"..") {
    CutLastPart(folder);
    rest = {};
  } else if (dots.starts_with(L'.') && dots != L".") {
    while (rest.starts_with(L"..\\")) {
      rest.remove_prefix(3);
      CutLastPart(folder);
    }
  }
  if (!rest.empty()) {
    folder.Append(L'\\');
    folder.Append(rest.data(), static_cast<int>(rest.size()));
  }
  if (hadBackslash) folder.Append(L'\\');
  return folder.Text();
}

const wchar_t* ExpandEnvStrings(cWCS& out, const wchar_t* text, bool* expanded) {
  if (!text) text = L"";
  cWCS expansion;
  DWORD room = MAX_PATH;
  DWORD needed = 0;
  // A result that did not fit is asked for once more with room for all of it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    expansion.SetLength(static_cast<int>(room));
    needed = ExpandEnvironmentStringsW(text, expansion.Data(), room);
    if (needed <= room) break;
    room = needed;
  }
  if (expanded) *expanded = needed != 0;
  if (needed == 0 || needed > room) {
    out.Assign(text);
    return out.Text();
  }
  expansion.SetLength(static_cast<int>(needed) - 1);
  const wchar_t* result = expansion.Text();
  int count = expansion.Length();
  if (result[0] == L'"') {
    // The closing quote is taken on trust: the last character goes whatever it is.
    ++result;
    count = std::max(count - 2, 0);
  }
  out.Assign(result, count);
  return out.Text();
}

bool IsFullPath(std::wstring_view path) {
  const bool onDrive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
  return onDrive || path.starts_with(L"\\\\");
}

bool IsBareDrive(const wchar_t* path) {
  return path && path[0] && path[1] == L':' && !path[2];
}

int GetCurrentDirWCS(cWCS& out) {
  return AskTwice(
      out, [](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); }, 1);
}

bool FindFileNearModule(cWCS& out, const wchar_t* name, HMODULE module, DWORD flags,
                        const wchar_t* subfolder) {
  wchar_t modulePath[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, modulePath, MAX_PATH);
  // A cut path would name another folder.
  if (length == 0 || length >= MAX_PATH) return false;
  int folderEnd = SplitPathAt(modulePath, nullptr, nullptr);
  if (folderEnd == 0) return false;

  cWCS candidate;
  const auto candidateIn = [&](const wchar_t* between) {
    candidate.Assign(modulePath, folderEnd);
    if (between) {
      candidate.Append(between);
      candidate.Append(L'\\');
    }
    candidate.Append(name);
  };
  for (;;) {
    candidateIn(nullptr);
    WIN32_FIND_DATAW found;
    if (GetFileFindData(candidate.Text(), &found)) {
      if (found.cFileName[0]) {
        candidate.SetLength(SplitPath(candidate.Text(), nullptr, nullptr));
        candidate.Append(found.cFileName);
      }
      break;
    }
    if (flags & kAcceptFirstCandidate) break;
    if (subfolder) {
      candidateIn(subfolder);
      if (PathExists(candidate.Text())) break;
    }
    if (!(flags & kClimbToParents)) return false;
    // The folder above: the part before the backslash that precedes the trailing one.
    int above = folderEnd - 2;
    while (above >= 0 && modulePath[above] != L'\\') --above;
    if (above < 0) return false;
    folderEnd = above + 1;
  }
  out.Swap(candidate);
  return true;
}

}  // namespace orvelline
