#include "services/language/language_file.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include "core/memory/owned.h"
#include "core/text/bounded_text.h"
#include "core/text/narrow_string.h"
#include "core/text/wide_string.h"
#include "services/files/file_view.h"
#include "services/files/long_path.h"
#include "services/language/translator.h"
#include "services/system/registry.h"

namespace orvelline {
namespace {

constexpr wchar_t kLocaleKey[] = L"\"LANGUAGE_LOCALE_NUMBER\"";
constexpr wchar_t kNameNeutralKey[] = L"\"LANGUAGE_NAME_NEUTRAL\"";
constexpr wchar_t kNameNativeKey[] = L"\"LANGUAGE_NAME_NATIVE\"";
constexpr wchar_t kNativeNameLine[] = L"// NativeName = ";
constexpr wchar_t kRcFileLine[] = L"// RCFile \"";
constexpr wchar_t kHeaderEndLine[] = L"// Resource file start";
constexpr int kRcLineCapacity = 280;
constexpr int kLocaleTextCapacity = 100;
constexpr int kEnoughLanguageFiles = 100;
constexpr wchar_t kFamilyFolderKey[] = L"Journex";
constexpr wchar_t kDefaultProduct[] = L"Orvelline";

bool IsDigitOf(wchar_t c, int base, int* digit) {
  int value = -1;
  if (c >= L'0' && c <= L'9') value = c - L'0';
  if (c >= L'a' && c <= L'f') value = c - L'a' + 10;
  if (c >= L'A' && c <= L'F') value = c - L'A' + 10;
  if (value < 0 || value >= base) return false;
  *digit = value;
  return true;
}

// The quoted value of the first line that starts with `key`.
bool ReadQuotedKey(cStringFile& text, const wchar_t* key, wchar_t* out, int capacity) {
  cWCS line(capacity + 20);
  if (!line.Data() || !text.GetKeyValueW(line.Data(), line.Capacity(), key, true)) return false;
  return GetQuotedValue(out, capacity, line.Data());
}

// A junction or symbolic link is not entered: one that points to an ancestor would repeat the
// walk without end.
bool IsListedDirectory(const WIN32_FIND_DATAW& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0;
}

// Where a walk stands: on, or ended early with its answer.
enum class Walk { kGoOn, kStopped, kUnlisted };

Walk CollectLanguageFiles(cStringArrayT& paths, cStringArrayT* names, const cWCS& folder,
                          const wchar_t* baseName, U32Array* numbers) {
  cWCS candidate;
  if (baseName) {
    candidate.Assign(folder.Text());
    candidate.Append(baseName);
    candidate.Append(L".txt");
  }
  if (!baseName || !PathExists(candidate.Text())) {
    candidate.Assign(folder.Text());
    candidate.Append(L"vocaset.txt");
  }
  if (PathExists(candidate.Text())) {
    wchar_t name[256] = {};
    int number = -1;
    if (GetLanguageFileInfo(name, 256, candidate.Text(), &number)) {
      if (paths.AddUnique(candidate.Text()) == 0) return Walk::kStopped;
      if (names) names->Add(name);
      if (numbers) {
        const auto value = static_cast<uint32_t>(number);
        numbers->Append(&value, 1);
      }
    }
  }

  cWCS pattern(folder.Text());
  pattern.Append(L'*');
  WIN32_FIND_DATAW entry;
  const SearchHolder search(FindFirstFileLong(pattern.Text(), &entry));
  if (!search) return Walk::kUnlisted;
  do {
    if (!IsListedDirectory(entry)) continue;
    cWCS subfolder(folder.Text());
    subfolder.Append(entry.cFileName);
    subfolder.Append(L'\\');
    if (CollectLanguageFiles(paths, names, subfolder, baseName, numbers) == Walk::kStopped) {
      return Walk::kStopped;
    }
    if (paths.Count() >= kEnoughLanguageFiles) return Walk::kStopped;
  } while (FindNextFileW(search.Get(), &entry));
  return Walk::kGoOn;
}

}  // namespace

const wchar_t* SkipBlanksExpect(const wchar_t* position, wchar_t expected) {
  if (!position) return nullptr;
  if (expected != L' ' && expected != L'\t') {
    while (*position == L' ' || *position == L'\t') ++position;
  }
  return expected == 0 || *position == expected ? position : nullptr;
}

uint64_t ParseIntW(const wchar_t* text, int base, const wchar_t** end, wchar_t terminator) {
  if (!text) return kNotANumber;
  const wchar_t* position = text;
  while (*position == L' ') ++position;
  if (position[0] == L'0' && (position[1] == L'x' || position[1] == L'X')) {
    base = 16;
    position += 2;
    if (wcsncmp(position, L"I64", 3) == 0) position += 3;
  }
  const bool negative = *position == L'-';
  if (negative) ++position;

  uint64_t value = 0;
  bool anyDigit = false;
  bool overflow = false;
  int digit = 0;
  for (; IsDigitOf(*position, base, &digit); ++position) {
    const uint64_t next = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (next / static_cast<uint64_t>(base) != value) overflow = true;
    value = next;
    anyDigit = true;
  }
  if (end) *end = position;
  if (!anyDigit || overflow) return kNotANumber;
  if (*position != 0 && !SkipBlanksExpect(position, terminator)) return kNotANumber;
  return negative ? ~value + 1 : value;
}

bool GetQuotedValue(wchar_t* out, int capacity, const wchar_t* line) {
  if (!out || capacity <= 0 || !line) return false;
  const wchar_t* open = wcschr(line, L'"');
  const wchar_t* close = open ? wcschr(open + 1, L'"') : nullptr;
  if (!close) return false;
  const auto length = static_cast<int>(close - open - 1);
  if (length + 1 > capacity) return false;
  wmemcpy(out, open + 1, static_cast<size_t>(length));
  out[length] = 0;
  return true;
}

bool ParseLocaleValue(const wchar_t* text, int* number) {
  if (!text || !number) return false;
  cMbs narrow;
  narrow.AssignWide(text);
  static constexpr const char* kPatterns[] = {"=\"0x%x\"", "0x%x", "=\"%d\"", "%d"};
  for (const char* pattern : kPatterns) {
    unsigned value = ~0u;
    // NOLINTNEXTLINE(cert-err34-c): a value that does not scan stays all ones.
    if (sscanf(narrow.Text(), pattern, &value) == 1 && value != ~0u) {
      *number = static_cast<int>(value);
      return true;
    }
  }
  return false;
}

bool GetLanguageFileLocale(const wchar_t* path, int* number) {
  if (!path || !EndsWithNoCase(path, L".txt")) return false;
  cStringFile text;
  if (!path || !text.Reset(path)) return false;
  wchar_t rest[kLocaleTextCapacity + 1] = {};
  if (!text.GetKeyValueW(rest, kLocaleTextCapacity, kLocaleKey, true)) return false;
  return ParseLocaleValue(rest, number);
}

bool GetLanguageFileInfo(wchar_t* name, int capacity, const wchar_t* path, int* number) {
  if (!name || capacity <= 0) return false;
  cStringFile text;
  if (!path || !text.Reset(path)) return false;
  if (number) {
    wchar_t quoted[64];
    if (!ReadQuotedKey(text, kLocaleKey, quoted, 64)) {
      *number = -1;
      return false;
    }
    *number = static_cast<int>(ParseIntW(quoted, 10));
  }
  if (text.GetKeyValueW(name, capacity, kNativeNameLine, true)) return true;
  return ReadQuotedKey(text, kNameNeutralKey, name, capacity) ||
         ReadQuotedKey(text, kNameNativeKey, name, capacity);
}

int cTranslateDll::GetLocaleNumber() {
  if (getLastError() != kBound) return 0;
  cWCStr value(50);
  bool found = false;
  if (TranslateStr(value.Data(), value.Capacity(), "LANGUAGE_LOCALE_NUMBER", 0, &found, true) ==
          0 ||
      !found) {
    return 0;
  }
  int number = 0;
  return ParseLocaleValue(value.Data(), &number) ? number : 0;
}

bool cTranslateDll::HasRcSection(const wchar_t* rcName, bool dropWhenMissing) {
  // Under the lock throughout, so that the file read is the language that may be dropped.
  const cOwnerLock::Guard guard(lock, L"cTranslateDll::HasRcSection");
  if (!rcName || languagePath.Length() == 0) return false;
  cStringFile text;
  if (!text.Reset(languagePath.Text())) return false;
  const size_t prefixLength = wcslen(kRcFileLine);
  wchar_t line[kRcLineCapacity];
  while (text.ReadLineW(line, kRcLineCapacity)) {
    if (wcsncmp(line, kHeaderEndLine, wcslen(kHeaderEndLine)) == 0) break;
    if (wcsncmp(line, kRcFileLine, prefixLength) != 0) continue;
    // The quote that opens the path ends the prefix: a line without a closing one names nothing.
    wchar_t* lastQuote = wcsrchr(line + prefixLength, L'"');
    if (!lastQuote) continue;
    *lastQuote = 0;
    if (EndsWithNoCase(line + prefixLength, rcName)) return true;
  }
  if (dropWhenMissing) LoadLanguage(nullptr);
  return false;
}

bool cTranslateDll::GetHelpFile(wchar_t* out, int capacity) {
  bool found = false;
  return TranslateStr(out, capacity, "HELP_FILE", 0, &found, true) != 0 && found;
}

bool cTranslateDll::HasHelpWebSite(wchar_t* out, int capacity) {
  bool found = false;
  return TranslateStr(out, capacity, "HELP_FILE_WEB_SITE", 0, &found, true) != 0 && found;
}

bool cTranslateDll::GetHelpFilePath(wchar_t* out, int capacity) {
  const cOwnerLock::Guard guard(lock, L"cTranslateDll::GetHelpFilePath");
  if (!out || capacity <= 0 || languagePath.Length() == 0) return false;
  if (!StrCopyWhole(out, languagePath.Text(), capacity)) return false;
  wchar_t* slash = wcsrchr(out, L'\\');
  if (!slash) return false;
  const auto used = static_cast<int>(slash + 1 - out);
  return GetHelpFile(slash + 1, capacity - used) && PathExists(out);
}

bool EnumLanguageFiles(cStringArrayT& paths, cStringArrayT* names, const wchar_t* folder,
                       const wchar_t* baseName, U32Array* numbers) {
  if (!folder) return false;
  cWCS start(folder);
  if (start.Length() == 0 || start.GetAtFromEnd(0) != L'\\') start.Append(L'\\');
  if (CollectLanguageFiles(paths, names, start, baseName, numbers) == Walk::kUnlisted) {
    return false;
  }
  return paths.Count() > 0;
}

bool FindTranslationFolder(wchar_t* out, const wchar_t* programPath) {
  if (!out) return false;
  wchar_t program[MAX_PATH];
  if (programPath && programPath[0]) {
    if (!StrCopyWhole(program, programPath, MAX_PATH)) return false;
  } else {
    wchar_t own[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const DWORD longLength = GetLongPathNameW(own, program, MAX_PATH);
    if (longLength == 0 || longLength >= MAX_PATH) lstrcpynW(program, own, MAX_PATH);
  }
  wchar_t* fileName = wcsrchr(program, L'\\');
  if (!fileName) return false;
  wchar_t baseName[MAX_PATH];
  GetProductBaseName(baseName, fileName + 1);

  // The search starts in the parent of the program's folder.
  *fileName = 0;
  wchar_t* cut = wcsrchr(program, L'\\');
  if (!cut) return false;
  *cut = 0;
  cWCS found;
  for (;;) {
    found.Assign(program);
    found.Append(L"\\Translation");
    if (PathExists(found.Text())) break;
    cut = wcsrchr(program, L'\\');
    if (!cut || cut - program < 4) return false;
    *cut = 0;
  }
  const int folderLength = found.Length();
  found.Append(L'\\');
  found.Append(baseName);
  if (!PathExists(found.Text())) {
    if (wcscmp(baseName, kDefaultProduct) == 0) return false;
    found.SetLength(folderLength + 1);
    found.Append(kDefaultProduct);
    if (!PathExists(found.Text())) return false;
  }
  if (found.Length() >= MAX_PATH) return false;
  lstrcpynW(out, found.Text(), MAX_PATH);
  return true;
}

bool RegWriteStringValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName,
                         const wchar_t* text) {
  const wchar_t* data = text ? text : L"";
  return RegWriteValue(root, subkey, valueName, data, StrLenW(data) + 1, REG_OPTION_NON_VOLATILE,
                       REG_SZ);
}

bool WriteTranslationFolder(HKEY root, const wchar_t* path, const wchar_t* productBaseName,
                            const wchar_t* maker) {
  if (!path || !maker) return false;
  // A folder that does not fit, with its closing backslash, is refused: cut, it names another.
  wchar_t folder[MAX_PATH];
  if (!StrCopyWhole(folder, path, MAX_PATH)) return false;
  // A path that does not exist has all attribute bits, the folder's among them, and is kept.
  if (!(GetFileAttributesLong(folder) & FILE_ATTRIBUTE_DIRECTORY)) {
    wchar_t* slash = wcsrchr(folder, L'\\');
    if (slash) *slash = 0;
  }
  const size_t length = wcslen(folder);
  if (length > 0 && folder[length - 1] != L'\\') {
    if (length + 1 >= MAX_PATH) return false;
    folder[length] = L'\\';
    folder[length + 1] = 0;
  }

  wchar_t baseName[MAX_PATH];
  if (!productBaseName) {
    wchar_t host[MAX_PATH];
    const DWORD hostLength = GetModuleFileNameW(nullptr, host, MAX_PATH);
    if (hostLength == 0 || hostLength >= MAX_PATH) return false;
    const wchar_t* hostName = wcsrchr(host, L'\\');
    productBaseName = GetProductBaseName(baseName, hostName ? hostName + 1 : host);
  }
  cWCStr subkey;
  subkey.Format(L"SOFTWARE\\%s\\%s", maker, kFamilyFolderKey);
  RegWriteStringValue(root, subkey.Text(), L"TranslationFolder", folder);
  subkey.Format(L"SOFTWARE\\%s\\%s", maker, productBaseName);
  return RegWriteStringValue(root, subkey.Text(), L"TranslationFolder", folder);
}

}  // namespace orvelline
