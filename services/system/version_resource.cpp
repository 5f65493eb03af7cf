#include "services/system/version_resource.h"

#include <io.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "core/text/format.h"

namespace orvelline {
namespace {

constexpr int kValuePathSize = 256;
constexpr UINT kFileVersionRoom = 200;
constexpr UINT kFileVersionOfFilesRoom = 100;
constexpr int kVersionTextRoom = 128;

struct Translation {
  WORD language;
  WORD codePage;
};
static_assert(sizeof(Translation) == 4);

// What differs between the wide and the char forms.
template <class Char>
struct VersionApi;

template <>
struct VersionApi<wchar_t> {
  static constexpr const wchar_t* kTranslations = L"\\VarFileInfo\\Translation";
  static bool Exists(const wchar_t* path) { return FileExistsW(path); }
  static DWORD SizeOf(const wchar_t* path, DWORD* handle) {
    return GetVersionInfoSizeChecked(path, handle);
  }
  static BOOL Read(const wchar_t* path, DWORD handle, DWORD size, void* block) {
    return GetVersionInfoChecked(path, handle, size, block);
  }
  static BOOL Query(const void* block, const wchar_t* path, void** value, UINT* length) {
    return VerQueryValueW(block, path, value, length);
  }
  static bool FormatPath(wchar_t (&path)[kValuePathSize], Translation entry, const wchar_t* name) {
    return FormatBuf(path, kValuePathSize, L"\\StringFileInfo\\%04x%04x\\%s", entry.language,
                     entry.codePage, name) != nullptr;
  }
};

template <>
struct VersionApi<char> {
  static constexpr const char* kTranslations = "\\VarFileInfo\\Translation";
  static bool Exists(const char* path) { return path && _access(path, 0) == 0; }
  static DWORD SizeOf(const char* path, DWORD* handle) {
    return GetFileVersionInfoSizeA(path, handle);
  }
  static BOOL Read(const char* path, DWORD handle, DWORD size, void* block) {
    return GetFileVersionInfoA(path, handle, size, block);
  }
  static BOOL Query(const void* block, const char* path, void** value, UINT* length) {
    return VerQueryValueA(block, path, value, length);
  }
  static bool FormatPath(char (&path)[kValuePathSize], Translation entry, const char* name) {
    const int written = std::snprintf(path, kValuePathSize, "\\StringFileInfo\\%04x%04x\\%s",
                                      entry.language, entry.codePage, name);
    return written >= 0 && written < kValuePathSize;
  }
};

// Whether `bytes` bytes from `part` lie inside the block. VerQueryValue trusts the lengths that the
// block states, so a damaged block can point past its own end.
bool LiesInBlock(const void* block, DWORD blockSize, const void* part, size_t bytes) {
  const auto start = reinterpret_cast<uintptr_t>(block);
  const auto at = reinterpret_cast<uintptr_t>(part);
  return at >= start && at - start <= blockSize && bytes <= blockSize - (at - start);
}

// The first WORD of a version block is the length of its whole tree, which VerQueryValue walks.
bool TreeFitsBlock(const void* block, DWORD blockSize) {
  WORD treeLength = 0;
  if (blockSize < sizeof treeLength) return false;
  std::memcpy(&treeLength, block, sizeof treeLength);
  return treeLength <= blockSize;
}

template <class Char>
int QueryValue(const void* block, DWORD blockSize, const Char** value, UINT& length, UINT capacity,
               const Char* name, WORD language) {
  using Api = VersionApi<Char>;
  *value = nullptr;
  length = 0;
  if (!block || !TreeFitsBlock(block, blockSize)) return 0;
  void* table = nullptr;
  UINT bytes = 0;
  if (!Api::Query(block, Api::kTranslations, &table, &bytes) || !table ||
      !LiesInBlock(block, blockSize, table, bytes)) {
    return 0;
  }
  const auto* entries = static_cast<const Translation*>(table);
  const Char* found = nullptr;
  for (UINT i = 0; i < bytes / sizeof(Translation) && length == 0; ++i) {
    if (language != kAnyLanguage && entries[i].language != language) continue;
    Char path[kValuePathSize];
    if (!Api::FormatPath(path, entries[i], name)) continue;
    void* at = nullptr;
    if (!Api::Query(block, path, &at, &length)) length = 0;
    found = static_cast<const Char*>(at);
  }
  if (length == 0 || !found ||
      !LiesInBlock(block, blockSize, found, size_t{length} * sizeof(Char))) {
    length = 0;
    return 0;
  }
  *value = found;
  return capacity >= length ? 1 : 0;
}

// Makes sure that a value copied into a buffer of `capacity` is terminated. A value that the
// block stores without its NUL needs one more character than its length.
template <class Char>
int TerminateCopy(Char* output, UINT& length, UINT capacity) {
  if (length > 0 && output[length - 1] == 0) return 1;
  if (length < capacity) {
    output[length] = 0;
    return 1;
  }
  output[0] = 0;
  ++length;
  return 0;
}

template <class Char>
int GetValue(const Char* path, Char* output, UINT& size, const Char* name, WORD language) {
  using Api = VersionApi<Char>;
  if (!Api::Exists(path)) return 0;
  DWORD handle = 0;
  const DWORD blockSize = Api::SizeOf(path, &handle);
  if (blockSize == 0) return 0;
  const std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[blockSize]);
  if (!block || !Api::Read(path, handle, blockSize, block.get())) return 0;
  if (output) output[0] = 0;
  const Char* value = nullptr;
  UINT length = 0;
  int found = QueryValue(block.get(), blockSize, &value, length, size, name, language);
  if (found && output) {
    std::copy_n(value, length, output);
    found = TerminateCopy(output, length, size);
  }
  size = length;
  return found;
}

// Truncated, not refused: what fits of an overlong text is still compared, and so is what comes
// before a character that the locale cannot convert, such as the dash of "8.1.0.0 - beta" when it
// is an en dash.
void ToVersionText(const wchar_t* text, char (&narrow)[kVersionTextRoom]) {
  narrow[0] = 0;
  if (!text) return;
  std::mbstate_t state{};
  size_t used = 0;
  for (const wchar_t* at = text; *at; ++at) {
    char bytes[MB_LEN_MAX];
    const size_t count = std::wcrtomb(bytes, *at, &state);
    if (count == static_cast<size_t>(-1) || count > kVersionTextRoom - 1 - used) break;
    std::memcpy(narrow + used, bytes, count);
    used += count;
  }
  narrow[used] = 0;
}

}  // namespace

bool FileExistsW(const wchar_t* path) {
  return path && _waccess(path, 0) == 0;
}

DWORD GetVersionInfoSizeChecked(const wchar_t* path, DWORD* handle) {
  return FileExistsW(path) ? GetFileVersionInfoSizeW(path, handle) : 0;
}

BOOL GetVersionInfoChecked(const wchar_t* path, DWORD handle, DWORD size, void* block) {
  return FileExistsW(path) ? GetFileVersionInfoW(path, handle, size, block) : FALSE;
}

int QueryVersionString(const void* block, DWORD blockSize, const wchar_t** value, UINT& length,
                       UINT capacity, const wchar_t* name, WORD language) {
  return QueryValue(block, blockSize, value, length, capacity, name, language);
}

int GetVersionString(const wchar_t* path, wchar_t* output, UINT& size, const wchar_t* name,
                     WORD language) {
  return GetValue(path, output, size, name, language);
}

bool GetFileVersionString(const wchar_t* path, wchar_t* output, UINT& size, const wchar_t* name,
                          WORD language) {
  return GetVersionString(path, output, size, name, language) == 1;
}

int QueryVersionStringA(const void* block, DWORD blockSize, const char** value, UINT& length,
                        UINT capacity, const char* name) {
  return QueryValue(block, blockSize, value, length, capacity, name, kAnyLanguage);
}

// The char form reads every translation, whatever language is asked for.
int GetVersionStringA(const char* path, char* output, UINT& size, const char* name, WORD) {
  return output ? GetValue(path, output, size, name, kAnyLanguage) : 0;
}

bool GetFileVersionStringA(const char* path, char* output, UINT& size, const char* name,
                           WORD language) {
  return GetVersionStringA(path, output, size, name, language) == 1;
}

int ParseVersion(int numbers[4], const char* text) {
  // The runtime's scanner ends the process for a null text rather than reading nothing.
  if (!text) return 0;
  int count = std::sscanf(text, "%d.%d.%d.%d", &numbers[0], &numbers[1], &numbers[2], &numbers[3]);
  if (count == 1) {
    count = std::sscanf(text, "%d,%d,%d,%d", &numbers[0], &numbers[1], &numbers[2], &numbers[3]);
  }
  return std::max(count, 0);
}

int CompareVersionNumbers(const char* a, const char* b, int* count) {
  int numbersA[4] = {};
  int numbersB[4] = {};
  const int countA = ParseVersion(numbersA, a);
  const int countB = ParseVersion(numbersB, b);
  if (count) *count = std::min(countA, countB);
  for (int i = 0; i < 4; ++i) {
    if (numbersA[i] != numbersB[i]) {
      return static_cast<int>(static_cast<unsigned>(numbersA[i]) -
                              static_cast<unsigned>(numbersB[i]));
    }
  }
  return 0;
}

int CompareVersionTexts(const wchar_t* a, const wchar_t* b, int* count) {
  char narrowA[kVersionTextRoom] = "";
  char narrowB[kVersionTextRoom] = "";
  ToVersionText(a, narrowA);
  ToVersionText(b, narrowB);
  return CompareVersionNumbers(narrowA, narrowB, count);
}

int CompareFileVersions(const wchar_t* path, const wchar_t* version, int* count) {
  wchar_t fileVersion[kFileVersionRoom];
  UINT size = kFileVersionRoom;
  if (!GetFileVersionString(path, fileVersion, size, L"FileVersion")) return -1;
  return CompareVersionTexts(fileVersion, version, count);
}

int CompareFileVersionsOfFiles(const wchar_t* a, const wchar_t* b, int* count) {
  wchar_t versionA[kFileVersionOfFilesRoom];
  wchar_t versionB[kFileVersionOfFilesRoom];
  UINT sizeA = kFileVersionOfFilesRoom;
  UINT sizeB = kFileVersionOfFilesRoom;
  if (!GetFileVersionString(a, versionA, sizeA, L"FileVersion")) return -100;
  if (!GetFileVersionString(b, versionB, sizeB, L"FileVersion")) return 100;
  return CompareVersionTexts(versionA, versionB, count);
}

const wchar_t* cWCS::SetVersionString(const wchar_t* path, const wchar_t* name) {
  UINT size = 0;
  GetVersionString(path, nullptr, size, name);
  if (size == 0 || size > INT_MAX - 1 || SetLength(static_cast<int>(size)) == 0) return nullptr;
  // SetLength leaves room for a terminator behind the length.
  UINT room = size + 1;
  if (GetVersionString(path, Data(), room, name) != 1) {
    SetLength(0);
    return nullptr;
  }
  SetLength(kWholeText);
  return Text();
}

const wchar_t* GetModuleVersionString(cWCS& string, HMODULE module, const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  return string.SetVersionString(path, name);
}

bool GetModuleVersionValue(HMODULE module, wchar_t* output, UINT& size, const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  return GetVersionString(path, output, size, name) == 1;
}

const wchar_t* GetLegalNotice(HMODULE module) {
  // Filled once, so that no caller's text is ever rewritten under another thread that reads it.
  static const cWCS notice = [module] {
    cWCS text;
    if (!GetModuleVersionString(text, module, L"LegalCopyright")) text.SetLength(0);
    return text;
  }();
  return notice.Text();
}

}  // namespace orvelline
