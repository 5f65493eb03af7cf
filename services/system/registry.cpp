#include "services/system/registry.h"

#include <shlwapi.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/binding/sys_dll.h"
#include "core/memory/owned.h"
#include "core/text/string_array.h"

namespace orvelline {
namespace {

constexpr DWORD kEnumeratedNameRoom = 512;

LSTATUS OpenKey(HKEY root, const wchar_t* subkey, DWORD options, REGSAM access, KeyHolder& key) {
  return RegOpenKeyExW(root, subkey ? subkey : L"", options, access, key.Put());
}

// The numbers of subkeys and values, or the status of the count.
LSTATUS CountEntries(HKEY key, DWORD& subkeys, DWORD& values) {
  return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                          nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

LSTATUS RegReadValue(HKEY root, const wchar_t* subkey, REGSAM view, const wchar_t* name,
                     DWORD openOptions, DWORD* type, void* data, DWORD* size) {
  KeyHolder key;
  const LSTATUS opened = OpenKey(root, subkey, openOptions, KEY_QUERY_VALUE | view, key);
  if (opened != ERROR_SUCCESS) return opened;
  return RegQueryValueThunk(key.Get(), name, nullptr, type, data, size);
}

LSTATUS RegReadValueOpts(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD openOptions,
                         DWORD* type, void* data, DWORD* size) {
  return RegReadValue(root, subkey, 0, name, openOptions, type, data, size);
}

LSTATUS RegQueryValueThunk(HKEY key, const wchar_t* name, DWORD* reserved, DWORD* type, void* data,
                           DWORD* size) {
  DWORD unwanted = 0;
  return RegQueryValueExW(key, name, reserved, type ? type : &unwanted, static_cast<BYTE*>(data),
                          size);
}

bool ReadTextValue(HKEY root, const wchar_t* subkey, REGSAM view, const wchar_t* name,
                   wchar_t* output, DWORD outputBytes, DWORD* type) {
  const size_t capacity = outputBytes / sizeof(wchar_t);
  if (!output || capacity == 0) return false;
  // Read beside the output, so that a failed or unterminated read leaves it as it was.
  std::vector<wchar_t> read(capacity, L'\0');
  DWORD size = static_cast<DWORD>(capacity * sizeof(wchar_t));
  DWORD readType = REG_NONE;
  if (RegReadValue(root, subkey, view, name, 0, &readType, read.data(), &size) != ERROR_SUCCESS)
    return false;
  // The stored data need not end in a terminator, nor in a whole character.
  const size_t stored = std::min<size_t>(size / sizeof(wchar_t), capacity);
  const size_t length = std::wstring_view(read.data(), stored).find(L'\0');
  const size_t textLength = length == std::wstring_view::npos ? stored : length;
  if (textLength == capacity) return false;
  std::copy_n(read.data(), textLength, output);
  output[textLength] = L'\0';
  if (type) *type = readType;
  return true;
}

bool RegReadString(cWCS& string, HKEY root, const wchar_t* subkey, REGSAM view,
                   const wchar_t* name) {
  DWORD type = REG_NONE;
  DWORD bytes = 0;
  if (RegReadValue(root, subkey, view, name, 0, &type, nullptr, &bytes) != ERROR_SUCCESS) {
    return false;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return false;
  const int length = static_cast<int>(bytes / sizeof(wchar_t));
  if (string.SetLength(length) == 0) return false;
  const bool read =
      RegReadValue(root, subkey, view, name, 0, &type, string.Data(), &bytes) == ERROR_SUCCESS;
  // The buffer holds one character behind the length, which an odd last byte may have reached.
  if (string.Data()) string.Data()[length] = 0;
  return read;
}

bool RegWriteValue(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* data,
                   int length, DWORD createOptions, DWORD type) {
  if (data && length < 0) length = StrLen(data);
  KeyHolder created;
  HKEY key = root;
  if (subkey && *subkey) {
    if (RegCreateKeyExW(root, subkey, 0, nullptr, createOptions, KEY_ALL_ACCESS, nullptr,
                        created.Put(), nullptr) != ERROR_SUCCESS) {
      return false;
    }
    key = created.Get();
  }
  // The terminator is stored only when the caller's length counts it.
  const LSTATUS status =
      data ? RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data),
                            static_cast<DWORD>(length) * sizeof(wchar_t))
           : RegDeleteValueW(key, name);
  return status == ERROR_SUCCESS;
}

bool RegWriteString(const cWCS& data, HKEY root, const wchar_t* subkey, const wchar_t* name,
                    DWORD createOptions, DWORD type) {
  return RegWriteValue(root, subkey, name, data.Text(), data.Length(), createOptions, type);
}

LSTATUS RegSetValueExisting(HKEY root, const wchar_t* subkey, REGSAM view, const wchar_t* name,
                            DWORD type, const void* data, DWORD size) {
  KeyHolder key;
  const LSTATUS opened = OpenKey(root, subkey, 0, KEY_SET_VALUE | view, key);
  if (opened != ERROR_SUCCESS) return opened;
  return data ? RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size)
              : RegDeleteValueW(key.Get(), name);
}

LONG EmptyRegKey(HKEY parent, const wchar_t* subkey) {
  KeyHolder key;
  if (OpenKey(parent, subkey, 0, KEY_ALL_ACCESS, key) != ERROR_SUCCESS) return -1;
  DWORD subkeys = 0;
  DWORD values = 0;
  if (CountEntries(key.Get(), subkeys, values) != ERROR_SUCCESS) return -1;
  wchar_t name[kEnumeratedNameRoom];
  // Downwards, so that deleting an entry leaves the indexes still to come in place.
  for (DWORD i = subkeys; i-- > 0;) {
    DWORD room = kEnumeratedNameRoom;
    if (RegEnumKeyExW(key.Get(), i, name, &room, nullptr, nullptr, nullptr, nullptr) ==
        ERROR_SUCCESS) {
      DeleteRegKeyTree(key.Get(), name);
    }
  }
  for (DWORD i = values; i-- > 0;) {
    DWORD room = kEnumeratedNameRoom;
    if (RegEnumValueW(key.Get(), i, name, &room, nullptr, nullptr, nullptr, nullptr) ==
        ERROR_SUCCESS) {
      RegDeleteValueW(key.Get(), name);
    }
  }
  const LSTATUS counted = CountEntries(key.Get(), subkeys, values);
  if (counted != ERROR_SUCCESS) return counted;
  return subkeys || values ? -1 : 0;
}

LSTATUS DeleteRegKeyTree(HKEY key, const wchar_t* subkey) {
  static CSysDll shellLight("shlwapi.dll", "SHDeleteKeyW");
  if (shellLight.getLastError() == CDll::kBound) {
    return static_cast<LSTATUS>(ProcAs<decltype(SHDeleteKeyW)>(shellLight.getProc())(key, subkey));
  }
  EmptyRegKey(key, subkey);
  return RegDeleteKeyW(key, subkey);
}

LSTATUS DeleteRegKeyValue(HKEY key, const wchar_t* subkey, const wchar_t* name) {
  CSysDll advanced;
  if (advanced.Load(SearchOrder::kStandard, "advapi32.dll", "RegDeleteKeyValueW",
                    Report::kShowBox)) {
    return ProcAs<decltype(RegDeleteKeyValueW)>(advanced.getProc())(key, subkey, name);
  }
  // Opening by creating makes a missing subkey on the way, as older systems always did.
  KeyHolder opened;
  const LSTATUS status = RegCreateKeyW(key, subkey, opened.Put());
  if (status != ERROR_SUCCESS) return status;
  return RegDeleteValueW(opened.Get(), name);
}

bool cStringArrayT::LoadFromRegistry(HKEY key, const wchar_t* subkey, const wchar_t* valueName) {
  cWCS data;
  if (!RegReadString(data, key, subkey, 0, valueName)) return false;
  int added = 0;
  const wchar_t* const end = data.Text() + data.Length();
  for (const wchar_t* item = data.Text(); item < end && *item;) {
    const int length = StrLenBounded(item, static_cast<uint32_t>(end - item));
    if (AddCopy(item, length)) ++added;
    item += length + 1;
  }
  return added > 0;
}

bool cStringArrayT::SaveToRegistry(HKEY key, const wchar_t* subkey,
                                   const wchar_t* valueName) const {
  cWCS data;
  for (const wchar_t* item : *this) {
    data.Append(item);
    data.Append(L'\0');
  }
  // REG_EXPAND_SZ, not REG_MULTI_SZ, and without the closing empty string: readers of the stored
  // values expect them so.
  return RegWriteString(data, key, subkey, valueName, 0, REG_EXPAND_SZ);
}

bool GetProgramFilesDir(wchar_t* buffer, bool view64) {
  if (!buffer) return false;
  if (ReadTextValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                    view64 ? KEY_WOW64_64KEY : 0, L"ProgramFilesDir", buffer,
                    MAX_PATH * sizeof(wchar_t))) {
    return true;
  }
  buffer[0] = 0;
  return false;
}

}  // namespace orvelline
