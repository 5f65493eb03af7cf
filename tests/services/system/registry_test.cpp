#include "services/system/registry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using namespace std::literals;

constexpr wchar_t kPath[] = L"Software\\OrvellineTest\\Registry";

class Registry : public testing::Test {
 protected:
  ScratchKey scratch{HKEY_CURRENT_USER, kPath};
  const std::wstring below = std::wstring(kPath) + L"\\Below";

  // The stored bytes of a value; empty when it is missing.
  std::string Stored(const std::wstring& path, const wchar_t* name, DWORD* type = nullptr) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, type,
                     nullptr, &size) != ERROR_SUCCESS) {
      return {};
    }
    std::string bytes(size, '\0');
    RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, type,
                 bytes.data(), &size);
    bytes.resize(size);
    return bytes;
  }

  bool KeyExists(const std::wstring& path) {
    KeyHolder key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
  }
};

TEST_F(Registry, ReadsValuesOfAKeyOrOfTheRootItself) {
  scratch.SetDword(L"Below", L"Number", 42);
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = REG_NONE;
  ASSERT_EQ(RegReadValue(HKEY_CURRENT_USER, below.c_str(), 0, L"Number", 0, &type, &value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 42u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));

  const KeyHolder root = scratch.Create(L"Below");
  value = 0;
  size = sizeof value;
  EXPECT_EQ(RegReadValueOpts(root.Get(), nullptr, L"Number", 0, nullptr, &value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 42u);

  WORD tooSmall = 0;
  size = sizeof tooSmall;
  EXPECT_EQ(RegReadValueOpts(root.Get(), nullptr, L"Number", 0, nullptr, &tooSmall, &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(RegReadValueOpts(root.Get(), nullptr, L"Absent", 0, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegReadValueOpts(root.Get(), L"Absent", L"Number", 0, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, ReadsTheViewItIsAskedFor) {
  const ScratchKey wow(HKEY_LOCAL_MACHINE, L"Software\\OrvellineTest\\View", KEY_WOW64_32KEY);
  wow.SetText({}, L"Where", L"32-bit");
  cWCS text;
  EXPECT_FALSE(RegReadString(text, HKEY_LOCAL_MACHINE, L"Software\\OrvellineTest\\View",
                             KEY_WOW64_64KEY, L"Where"));
  ASSERT_TRUE(RegReadString(text, HKEY_LOCAL_MACHINE, L"Software\\OrvellineTest\\View",
                            KEY_WOW64_32KEY, L"Where"));
  EXPECT_STREQ(text.Text(), L"32-bit");
}

TEST_F(Registry, ReadsTextValuesAsStored) {
  const struct {
    DWORD type;
    std::string bytes;
    std::wstring expected;
  } rows[] = {
      {REG_SZ, Utf16Bytes(L"abc\0"sv), L"abc\0"s},
      {REG_SZ, Utf16Bytes(L"abc"), L"abc"},
      {REG_SZ, Utf16Bytes(L"abc") + "d", L"abc"},
      {REG_EXPAND_SZ, Utf16Bytes(L"%TEMP%\0"sv), L"%TEMP%\0"s},
      {REG_MULTI_SZ, Utf16Bytes(L"a\0b\0\0"sv), L"a\0b\0\0"s},
      {REG_SZ, "", L""},
  };
  for (const auto& row : rows) {
    scratch.SetRaw({}, L"Text", row.type, row.bytes);
    cWCS text(L"previous");
    ASSERT_TRUE(RegReadString(text, HKEY_CURRENT_USER, kPath, 0, L"Text"));
    EXPECT_EQ(std::wstring(text.View()), row.expected);
    EXPECT_EQ(text.Text()[text.Length()], 0);
  }

  scratch.SetDword({}, L"Number", 7);
  cWCS text(L"previous");
  EXPECT_FALSE(RegReadString(text, HKEY_CURRENT_USER, kPath, 0, L"Number"));
  EXPECT_FALSE(RegReadString(text, HKEY_CURRENT_USER, kPath, 0, L"Absent"));
  EXPECT_STREQ(text.Text(), L"previous");
}

TEST_F(Registry, WritesTextWithoutItsTerminatorUnlessTheLengthCountsIt) {
  // Wine may add a terminator of its own to a text stored without one, so what Windows is given is
  // watched as well.
  std::vector<DWORD> sizes;
  const auto watch = PATCH_IMPORT(
      ThisProgram(), RegSetValueExW,
      [&](HKEY key, const wchar_t* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
        sizes.push_back(size);
        return REAL(RegSetValueExW)(key, name, reserved, type, data, size);
      });
  DWORD type = REG_NONE;
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, below.c_str(), L"Text", L"abc", -1, 0, REG_SZ));
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, below.c_str(), L"Cut", L"abcd", 3, 0, REG_SZ));
  EXPECT_TRUE(Stored(below, L"Cut", &type).starts_with(Utf16Bytes(L"abc")));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

  const cWCS withNul(L"ab\0"sv.data(), 3);
  ASSERT_TRUE(RegWriteString(withNul, HKEY_CURRENT_USER, below.c_str(), L"Text", 0, REG_EXPAND_SZ));
  EXPECT_EQ(Stored(below, L"Text", &type), Utf16Bytes(L"ab\0"sv));
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(sizes, (std::vector<DWORD>{6, 6, 6}));

  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, below.c_str(), L"Text", nullptr, 0, 0, REG_SZ));
  EXPECT_EQ(Stored(below, L"Text"), "");

  // Deleting from a missing key creates the key, and then finds nothing to delete.
  const std::wstring fresh = below + L"\\Fresh";
  EXPECT_FALSE(RegWriteValue(HKEY_CURRENT_USER, fresh.c_str(), L"Text", nullptr, 0, 0, REG_SZ));
  EXPECT_TRUE(KeyExists(fresh));
}

TEST_F(Registry, WritesIntoTheRootItselfAndLeavesItOpen) {
  const KeyHolder root = scratch.Create();
  for (const wchar_t* subkey : {static_cast<const wchar_t*>(nullptr), L""}) {
    ASSERT_TRUE(RegWriteValue(root.Get(), subkey, L"Here", L"x", 1, 0, REG_SZ));
    // Still open: the function did not close the caller's key.
    EXPECT_EQ(RegQueryValueExW(root.Get(), L"Here", nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    RegDeleteValueW(root.Get(), L"Here");
  }
  EXPECT_FALSE(RegWriteValue(reinterpret_cast<HKEY>(0x1230), L"Below", L"n", L"x", 1, 0, REG_SZ));
}

TEST_F(Registry, SetsValuesOnlyInKeysThatExist) {
  const std::wstring missing = below + L"\\Missing";
  const DWORD value = 5;
  EXPECT_EQ(RegSetValueExisting(HKEY_CURRENT_USER, missing.c_str(), 0, L"Number", REG_DWORD, &value,
                                sizeof value),
            ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(KeyExists(missing));

  scratch.Create(L"Below");
  ASSERT_EQ(RegSetValueExisting(HKEY_CURRENT_USER, below.c_str(), 0, L"Number", REG_DWORD, &value,
                                sizeof value),
            ERROR_SUCCESS);
  EXPECT_EQ(Stored(below, L"Number").size(), 4u);
  ASSERT_EQ(
      RegSetValueExisting(HKEY_CURRENT_USER, below.c_str(), 0, L"Number", REG_DWORD, nullptr, 0),
      ERROR_SUCCESS);
  EXPECT_EQ(Stored(below, L"Number"), "");
}

TEST_F(Registry, DeletesAKeyWithAllBelowIt) {
  scratch.SetText(L"Below\\a\\b", L"deep", L"x");
  scratch.SetDword(L"Below", L"Number", 1);
  EXPECT_EQ(DeleteRegKeyTree(HKEY_CURRENT_USER, below.c_str()), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(below));
  EXPECT_TRUE(KeyExists(kPath));
  EXPECT_EQ(DeleteRegKeyTree(HKEY_CURRENT_USER, below.c_str()), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, EmptiesAndDeletesTreesWithoutTheShellsFunction) {
  const HiddenExport noShell(ThisProgram(), "SHDeleteKeyW");
  for (const wchar_t* subkey : {L"Below\\a\\b", L"Below\\a\\c", L"Below\\d"}) {
    scratch.SetText(subkey, L"v", L"x");
    scratch.SetText(subkey, nullptr, L"default");
  }
  scratch.SetDword(L"Below", L"Number", 1);
  EXPECT_EQ(EmptyRegKey(HKEY_CURRENT_USER, below.c_str()), 0);
  EXPECT_TRUE(KeyExists(below));
  EXPECT_FALSE(KeyExists(below + L"\\a"));
  EXPECT_EQ(Stored(below, L"Number"), "");

  // A name longer than the enumeration's room cannot be listed, so it stays.
  const std::wstring longName(600, L'n');
  scratch.SetText(L"Below", longName.c_str(), L"x");
  scratch.SetText(L"Below", L"short", L"x");
  EXPECT_EQ(EmptyRegKey(HKEY_CURRENT_USER, below.c_str()), -1);
  EXPECT_FALSE(Stored(below, longName.c_str()).empty());
  EXPECT_EQ(Stored(below, L"short"), "");
  EXPECT_EQ(EmptyRegKey(HKEY_CURRENT_USER, (below + L"\\none").c_str()), -1);

  scratch.SetText(L"Below\\e\\f", L"v", L"x");
  EXPECT_EQ(DeleteRegKeyTree(HKEY_CURRENT_USER, (below + L"\\e").c_str()), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(below + L"\\e"));
}

TEST_F(Registry, DeletesAValueByItsKeyPath) {
  scratch.SetDword(L"Below", L"Number", 1);
  EXPECT_EQ(DeleteRegKeyValue(HKEY_CURRENT_USER, below.c_str(), L"Number"), ERROR_SUCCESS);
  EXPECT_EQ(Stored(below, L"Number"), "");
  EXPECT_EQ(DeleteRegKeyValue(HKEY_CURRENT_USER, below.c_str(), L"Number"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, DeletesAValueWhereTheSystemLacksTheFunction) {
  const HiddenExport missing(ThisProgram(), "RegDeleteKeyValueW");
  scratch.SetDword(L"Below", L"Number", 1);
  const MessageBoxes boxes;
  EXPECT_EQ(DeleteRegKeyValue(HKEY_CURRENT_USER, below.c_str(), L"Number"), ERROR_SUCCESS);
  EXPECT_EQ(Stored(below, L"Number"), "");
  // The way there creates a subkey that is missing.
  const std::wstring fresh = below + L"\\Fresh";
  EXPECT_EQ(DeleteRegKeyValue(HKEY_CURRENT_USER, fresh.c_str(), L"Number"), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(KeyExists(fresh));
  EXPECT_EQ(boxes.Shown().size(), 2u);
}

TEST(ProgramFiles, ReadsTheFolderThatWindowsRecords) {
  wchar_t folder[MAX_PATH] = L"";
  ASSERT_TRUE(GetProgramFilesDir(folder, false));
  EXPECT_EQ(GetFileAttributesW(folder) & FILE_ATTRIBUTE_DIRECTORY,
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

// A 64-bit process sees one folder through both views, so the registry is made to look as it does
// to a 32-bit process: the 32-bit view unless the 64-bit one is asked for, each with a folder of
// its own.
TEST(ProgramFiles, ReadsTheViewItIsAskedFor) {
  const ScratchKey scratch{HKEY_CURRENT_USER, kPath};
  scratch.SetText(L"View32", L"ProgramFilesDir", L"C:\\Program Files (x86)");
  scratch.SetText(L"View64", L"ProgramFilesDir", L"C:\\Program Files");
  const auto views = PATCH_IMPORT(
      ThisProgram(), RegOpenKeyExW,
      [](HKEY root, const wchar_t* path, DWORD options, REGSAM access, HKEY* key) {
        if (root != HKEY_LOCAL_MACHINE ||
            _wcsicmp(path, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion") != 0) {
          return REAL(RegOpenKeyExW)(root, path, options, access, key);
        }
        const std::wstring view =
            std::wstring(kPath) + (access & KEY_WOW64_64KEY ? L"\\View64" : L"\\View32");
        return REAL(RegOpenKeyExW)(HKEY_CURRENT_USER, view.c_str(), options,
                                   access & ~KEY_WOW64_64KEY, key);
      });
  wchar_t folder[MAX_PATH] = L"";
  ASSERT_TRUE(GetProgramFilesDir(folder, false));
  EXPECT_STREQ(folder, L"C:\\Program Files (x86)");
  ASSERT_TRUE(GetProgramFilesDir(folder, true));
  EXPECT_STREQ(folder, L"C:\\Program Files");
}

TEST(ProgramFiles, FailsForAMissingValueAndTerminatesAFullOne) {
  DWORD stored = 0;
  LSTATUS answer = ERROR_FILE_NOT_FOUND;
  const auto patch = PATCH_IMPORT(
      ThisProgram(), RegQueryValueExW,
      [&](HKEY, const wchar_t*, DWORD*, DWORD* type, BYTE* data, DWORD* size) -> LSTATUS {
        if (answer != ERROR_SUCCESS) return answer;
        std::fill_n(reinterpret_cast<wchar_t*>(data), stored / 2, L'a');
        *size = stored;
        *type = REG_SZ;
        return ERROR_SUCCESS;
      });
  wchar_t folder[MAX_PATH + 1];
  std::fill_n(folder, MAX_PATH + 1, L'x');
  EXPECT_FALSE(GetProgramFilesDir(folder, false));

  answer = ERROR_SUCCESS;
  stored = MAX_PATH * sizeof(wchar_t);
  EXPECT_FALSE(GetProgramFilesDir(folder, false));
  EXPECT_EQ(folder[0], 0);
  EXPECT_EQ(folder[MAX_PATH], L'x');

  stored = 4 * sizeof(wchar_t);
  EXPECT_TRUE(GetProgramFilesDir(folder, false));
  EXPECT_STREQ(folder, L"aaaa");
}

}  // namespace
}  // namespace orvelline
