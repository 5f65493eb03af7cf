#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/string_array.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using namespace std::literals;

constexpr wchar_t kPath[] = L"Software\\OrvellineTest\\StringArray";

std::vector<std::wstring> Items(const cStringArrayT& list) {
  return {list.begin(), list.end()};
}

TEST(StringArrayRegistry, SavesEachItemWithItsZeroAndReadsThemBack) {
  const ScratchKey scratch(HKEY_CURRENT_USER, kPath);
  std::vector<std::pair<DWORD, std::string>> written;
  const auto watch = PATCH_IMPORT(
      ThisProgram(), RegSetValueExW,
      [&](HKEY key, const wchar_t* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
        written.emplace_back(type, std::string(reinterpret_cast<const char*>(data), size));
        return REAL(RegSetValueExW)(key, name, reserved, type, data, size);
      });
  const wchar_t* texts[] = {L"C:\\one", L"two words"};
  const cStringArrayT saved(texts, 2);
  ASSERT_TRUE(saved.SaveToRegistry(HKEY_CURRENT_USER, kPath, L"List"));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].first, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(written[0].second, Utf16Bytes(L"C:\\one\0two words\0"sv));

  const wchar_t* existing[] = {L"kept"};
  cStringArrayT loaded(existing, 1);
  ASSERT_TRUE(loaded.LoadFromRegistry(HKEY_CURRENT_USER, kPath, L"List"));
  EXPECT_EQ(Items(loaded), (std::vector<std::wstring>{L"kept", L"C:\\one", L"two words"}));
}

TEST(StringArrayRegistry, LoadsUpToTheFirstEmptyString) {
  const ScratchKey scratch(HKEY_CURRENT_USER, kPath);
  const struct {
    DWORD type;
    std::string bytes;
    std::vector<std::wstring> items;
  } rows[] = {
      {REG_MULTI_SZ, Utf16Bytes(L"a\0b\0\0"sv), {L"a", L"b"}},
      {REG_SZ, Utf16Bytes(L"a\0\0b\0"sv), {L"a"}},
      {REG_SZ, Utf16Bytes(L"no terminator"sv), {L"no terminator"}},
      {REG_SZ, Utf16Bytes(L"\0a\0"sv), {}},
  };
  for (const auto& row : rows) {
    scratch.SetRaw({}, L"List", row.type, row.bytes);
    cStringArrayT list;
    EXPECT_EQ(list.LoadFromRegistry(HKEY_CURRENT_USER, kPath, L"List"), !row.items.empty());
    EXPECT_EQ(Items(list), row.items);
  }
  scratch.SetDword({}, L"Number", 1);
  cStringArrayT list;
  EXPECT_FALSE(list.LoadFromRegistry(HKEY_CURRENT_USER, kPath, L"Number"));
  EXPECT_FALSE(list.LoadFromRegistry(HKEY_CURRENT_USER, kPath, L"Absent"));
}

}  // namespace
}  // namespace orvelline
