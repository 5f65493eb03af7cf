#include "shellext/product/text_value.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "services/system/registry.h"

namespace orvelline {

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

}  // namespace orvelline
