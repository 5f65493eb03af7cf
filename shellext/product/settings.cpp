#include "shellext/product/settings.h"

#include "core/memory/owned.h"
#include "core/text/bounded_text.h"
#include "core/text/wide_string.h"
#include "services/system/registry.h"
#include "shellext/product/discovery.h"

namespace orvelline {
namespace {

constexpr wchar_t kFolderContainerClass[] = L".ovf";
constexpr DWORD kSubkeyNameChars = 128;
constexpr uint32_t kBuiltInKeyGenerator = 4;
constexpr wchar_t kBuiltInKeyGeneratorName[] = L"KG-Kestle v.8";

enum class Lookup { kFound, kNoMatch, kFailed };

// Looks through the subkeys of `table` for the one whose `idValue` is `id`, and reads its display
// name. A subkey that cannot be read ends the look-up, and so does a table that can no longer be
// enumerated: a key deleted while open answers ERROR_KEY_DELETED at every index, so skipping on
// such an error would walk all 2^32 of them.
Lookup FindDisplayName(const wchar_t* table, const wchar_t* idValue, uint32_t id, wchar_t* output,
                       DWORD outputBytes) {
  KeyHolder key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, table, 0, KEY_READ | g_regViewFlags, key.Put()) !=
      ERROR_SUCCESS)
    return Lookup::kFailed;
  for (DWORD index = 0;; ++index) {
    wchar_t name[kSubkeyNameChars];
    DWORD nameChars = kSubkeyNameChars;
    const LSTATUS status =
        RegEnumKeyExW(key.Get(), index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return Lookup::kNoMatch;
    // A name longer than the buffer belongs to no entry of the table.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return Lookup::kFailed;

    cWCS subkey(table);
    subkey.Append(L'\\');
    subkey.Append(name);
    uint32_t entryId = 0;
    DWORD size = sizeof entryId;
    if (RegReadValue(HKEY_LOCAL_MACHINE, subkey.Text(), g_regViewFlags, idValue, 0, nullptr,
                     &entryId, &size) != ERROR_SUCCESS)
      return Lookup::kFailed;
    if (entryId != id) continue;
    return ReadTextValue(HKEY_LOCAL_MACHINE, subkey.Text(), g_regViewFlags, L"DisplayName", output,
                         outputBytes)
               ? Lookup::kFound
               : Lookup::kNoMatch;
  }
}

DWORD MenuFlags() {
  return RegGetDword(HKEY_LOCAL_MACHINE, kMakerKey, kMenuFlagsValue);
}

}  // namespace

DWORD RegGetDword(HKEY root, const wchar_t* subkey, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  const LSTATUS status =
      RegReadValue(root, subkey, g_regViewFlags, name, 0, nullptr, &value, &size);
  return status == ERROR_SUCCESS && size == sizeof value ? value : kNoDword;
}

bool IsWiperMenuHidden() {
  const DWORD flags = MenuFlags();
  return flags != kNoDword && (flags & kHideWiperMenuFlag);
}

bool IsFolderEncryptionAllowed() {
  KeyHolder key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kFolderContainerClass, 0, KEY_QUERY_VALUE, key.Put()) ==
      ERROR_SUCCESS)
    return true;
  const DWORD flags = MenuFlags();
  return flags != kNoDword && (flags & kAllowFolderEncryptionFlag);
}

bool GetAlgorithmName(uint32_t id, wchar_t* output, DWORD outputBytes) {
  return FindDisplayName(L"SOFTWARE\\Quarne\\Orvelline\\Algorithms", L"AlgorithmID", id, output,
                         outputBytes) == Lookup::kFound;
}

bool GetKeyGeneratorName(uint32_t id, wchar_t* output, DWORD outputBytes) {
  const Lookup found = FindDisplayName(L"SOFTWARE\\Quarne\\Orvelline\\KeyGenerators", L"KeyGenID",
                                       id, output, outputBytes);
  if (found == Lookup::kFound) return true;
  if (found == Lookup::kFailed || id != kBuiltInKeyGenerator) return false;
  const int chars = static_cast<int>(outputBytes / sizeof(wchar_t));
  if (!output || chars < 1) return false;
  StrCopyW(output, kBuiltInKeyGeneratorName, chars, Terminator::kForce);
  return true;
}

}  // namespace orvelline
