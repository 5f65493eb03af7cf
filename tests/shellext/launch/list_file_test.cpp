#include "shellext/launch/list_file.h"

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

#include <gmock/gmock.h>

#include "core/memory/owned.h"
#include "tests/support/family.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"
#include "tests/support/shell_selection.h"

namespace orvelline {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class DropBlock {
 public:
  explicit DropBlock(const std::vector<std::wstring>& names, DropNames form = DropNames::kWide)
      : block(MakeDropBlock(names, form)) {}
  // A block of exactly these bytes.
  explicit DropBlock(const std::string& bytes) : block(RawDropBlock(bytes)) {}
  // A block whose names run to its very end without a terminator.
  struct Unterminated {};
  explicit DropBlock(Unterminated) : block(MakeDropBlock({L"C:\\a"})) {
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    const SIZE_T size = GlobalSize(block);
    auto* names = reinterpret_cast<wchar_t*>(bytes + reinterpret_cast<DROPFILES*>(bytes)->pFiles);
    std::fill(names, reinterpret_cast<wchar_t*>(bytes + size - size % 2), L'a');
    GlobalUnlock(block);
  }
  DropBlock(const DropBlock&) = delete;
  DropBlock& operator=(const DropBlock&) = delete;
  ~DropBlock() { GlobalFree(block); }
  HDROP Get() const { return static_cast<HDROP>(block); }

 private:
  HGLOBAL block;
};

// The list file's bytes, or "(none)" with the error.
std::string Written(const DropBlock& drop, const wchar_t* firstLine = nullptr) {
  cFileList list(drop.Get());
  SetLastError(ERROR_SUCCESS);
  const wchar_t* path = list.WriteListFile(firstLine);
  if (!path) return "(none) " + std::to_string(GetLastError());
  std::string bytes = FileBytes(path);
  DeleteFileW(path);
  return bytes;
}

TEST(ListFile, WritesAMarkAndOneLinePerName) {
  EXPECT_EQ(Written(DropBlock({L"E:\\a.txt"})), "\xFF\xFE" + Utf16Bytes(L"E:\\a.txt\r\n"));
  for (const DropNames form : {DropNames::kWide, DropNames::kChar}) {
    const std::string bytes =
        Written(DropBlock({L"C:\\x", L"\\\\srv\\share\\y z"}, form), L"C:\\target");
    EXPECT_THAT(ListLines(bytes), ElementsAre(L"C:\\target", L"C:\\x", L"\\\\srv\\share\\y z"));
  }
  EXPECT_EQ(Written(DropBlock(std::vector<std::wstring>{})), "\xFF\xFE");
  EXPECT_EQ(Written(DropBlock(std::vector<std::wstring>{}), L"C:\\t"),
            "\xFF\xFE" + Utf16Bytes(L"C:\\t\r\n"));
}

TEST(ListFile, RefusesANameThatWouldBreakALineOrNameAnotherFile) {
  const std::wstring longest = L"C:\\" + std::wstring(MAX_PATH - 4, L'n');
  EXPECT_THAT(ListLines(Written(DropBlock({longest}))), ElementsAre(longest));
  struct Case {
    std::vector<std::wstring> names;
    const wchar_t* firstLine;
    DWORD error;
  };
  for (const Case& c : {Case{{L"C:\\a", L"C:\\b\rc"}, nullptr, ERROR_INVALID_NAME},
                        Case{{L"C:\\a", L"C:\\b\nc"}, nullptr, ERROR_INVALID_NAME},
                        Case{{L"C:\\a"}, L"C:\\t\r\nC:\\Windows", ERROR_INVALID_NAME},
                        // A damaged list read as narrow names gives one character each.
                        Case{{L"C:\\a", L"s"}, nullptr, ERROR_INVALID_NAME},
                        Case{{L"C:\\a", longest + L'n'}, nullptr, ERROR_FILENAME_EXCED_RANGE}}) {
    EXPECT_EQ(Written(DropBlock(c.names), c.firstLine), "(none) " + std::to_string(c.error));
  }
  // A list whose block ends before its last terminator is no list, and says so.
  EXPECT_EQ(Written(DropBlock(DropBlock::Unterminated{})),
            "(none) " + std::to_string(ERROR_INVALID_DATA));
}

TEST(ListFile, CountsTheNamesOfWideAndCharLists) {
  // Names of every length around the width of a word, so that terminators fall everywhere.
  std::vector<std::wstring> names;
  for (size_t length = 1; length <= 17; ++length) names.push_back(std::wstring(length, L'n'));
  for (const DropNames form : {DropNames::kWide, DropNames::kChar}) {
    for (size_t count = 0; count <= names.size(); ++count) {
      const std::vector<std::wstring> some(names.begin(), names.begin() + count);
      EXPECT_EQ(cFileList(DropBlock(some, form).Get()).GetCount(), count);
    }
  }
  EXPECT_EQ(cFileList(DropBlock(DropBlock::Unterminated{}).Get()).GetCount(), 0u);
}

TEST(ListFile, GivesNamesOnlyWhole) {
  const std::wstring longName(300, L'n');
  const DropBlock drop({L"C:\\a", longName});
  const cFileList list(drop.Get());
  EXPECT_EQ(list.GetCount(), 2u);
  wchar_t name[MAX_PATH] = L"untouched";
  EXPECT_TRUE(list.GetFile(0, name, MAX_PATH));
  EXPECT_STREQ(name, L"C:\\a");
  EXPECT_FALSE(list.GetFile(1, name, MAX_PATH));
  EXPECT_STREQ(name, L"");
  EXPECT_FALSE(list.GetFile(2, name, MAX_PATH));
  EXPECT_FALSE(list.GetFile(0, name, 4));
  EXPECT_EQ(cFileList(nullptr).GetCount(), 0u);
}

// Each block is read by itself, before any count of it, as a caller that skips the count would.
TEST(ListFile, GivesNoNameFromABlockWhoseNamesLieOutsideIt) {
  const std::string name = Utf16Bytes(L"C:\\a");
  const std::string header = DropHeader(sizeof(DROPFILES));
  const std::pair<const char*, std::string> blocks[] = {
      {"less than a header", header.substr(0, 10)},
      {"a header alone", header},
      {"names far beyond the block", DropHeader(0x7FFFFFF0) + name + std::string(4, '\0')},
      {"names just beyond the block", DropHeader(sizeof(DROPFILES) + 6) + std::string(2, '\0')},
      {"a name without its terminator", header + name},
      {"half a character after the name", header + name + '\0'},
  };
  for (const auto& [what, bytes] : blocks) {
    const DropBlock block(bytes);
    wchar_t output[MAX_PATH] = L"untouched";
    EXPECT_FALSE(cFileList(block.Get()).GetFile(0, output, MAX_PATH)) << what;
    EXPECT_STREQ(output, L"untouched") << what;
  }
}

// Nothing keeps a source from placing its names one byte behind the header.
TEST(ListFile, ReadsWideNamesThatStartAtAnOddOffset) {
  const std::string end(2, '\0');
  const DropBlock drop(DropHeader(sizeof(DROPFILES) + 1) + '\0' + Utf16Bytes(L"C:\\a") + end +
                       Utf16Bytes(L"C:\\b c") + end + end);
  const cFileList list(drop.Get());
  EXPECT_EQ(list.GetCount(), 2u);
  wchar_t name[MAX_PATH] = L"";
  EXPECT_TRUE(list.GetFile(1, name, MAX_PATH));
  EXPECT_STREQ(name, L"C:\\b c");
  EXPECT_THAT(ListLines(Written(drop)), ElementsAre(L"C:\\a", L"C:\\b c"));
}

// Runs `body(asked)` while N: is mapped to \\srv\data and M: to \\srv\m\, with `asked` counting
// the questions for a drive's share. Wine maps no network drives: both are played through the
// imports. The module binds WNetGetConnectionW once for its process, and the shipped DLL's run
// keeps one process for all tests: one function, so that every test's patch is the one bound.
void WithMappedDrives(const std::function<void(const int& asked)>& body) {
  int asked = 0;
  const auto driveType = PATCH_IMPORT(ThisProgram(), GetDriveTypeW, [](const wchar_t* root) {
    return root && (root[0] == L'N' || root[0] == L'M') ? UINT{DRIVE_REMOTE}
                                                        : REAL(GetDriveTypeW)(root);
  });
  const auto connection =
      PATCH_EXPORT(ThisProgram(), WNetGetConnectionW,
                   [&](const wchar_t* local, wchar_t* remote, DWORD* length) -> DWORD {
                     ++asked;
                     const wchar_t* share = local[0] == L'N' ? L"\\\\srv\\data" : L"\\\\srv\\m\\";
                     wcscpy_s(remote, *length, share);
                     return NO_ERROR;
                   });
  body(asked);
}

TEST(ListFile, WritesPathsOnMappedDrivesAsTheSharesPathsAskingOnceForEachDrive) {
  WithMappedDrives([](const int& asked) {
    const std::string bytes =
        Written(DropBlock({L"N:\\dir\\f.txt", L"N:\\g.txt", L"M:\\x", L"C:\\y", L"\\\\srv\\z"}),
                L"N:\\target");
    EXPECT_THAT(ListLines(bytes),
                ElementsAre(L"\\\\srv\\data\\target", L"\\\\srv\\data\\dir\\f.txt",
                            L"\\\\srv\\data\\g.txt", L"\\\\srv\\m\\x", L"C:\\y", L"\\\\srv\\z"));
    EXPECT_EQ(asked, 2);
  });
}

// A reader that holds a line in a path buffer cuts a longer one, and the cut names another file.
TEST(ListFile, RefusesANameWhoseSharesPathWouldNotFitAPath) {
  WithMappedDrives([](const int&) {
    // "\\srv\data\" takes eight characters more than "N:\".
    const std::wstring rest(MAX_PATH - 12, L'n');
    const std::wstring fits = L"N:\\" + rest;
    const std::wstring over = fits + L'n';
    EXPECT_THAT(ListLines(Written(DropBlock({fits}))), ElementsAre(L"\\\\srv\\data\\" + rest));
    const std::string refused = "(none) " + std::to_string(ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(Written(DropBlock({L"C:\\a", over})), refused);
    EXPECT_EQ(Written(DropBlock({L"C:\\a"}), over.c_str()), refused);

    // One line alone is refused alike, and writes nothing; as it is given, the name fits.
    const ScratchFolder scratch;
    const std::wstring path = scratch.File(L"lines");
    {
      const HandleHolder file(
          CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      SetLastError(ERROR_SUCCESS);
      EXPECT_FALSE(WriteListLine(file.Get(), over.c_str(), true));
      EXPECT_EQ(GetLastError(), DWORD{ERROR_FILENAME_EXCED_RANGE});
      EXPECT_TRUE(WriteListLine(file.Get(), over.c_str(), false));
    }
    EXPECT_THAT(ListLines("\xFF\xFE" + FileBytes(path)), ElementsAre(over));
  });
}

TEST(ListFile, SplitsADrivePathAfterTheColonAndItsBackslash) {
  struct Case {
    const wchar_t* path;
    bool split;
    const wchar_t* drive;
    const wchar_t* rest;
  };
  for (const Case& c : {Case{L"N:\\dir\\f.txt", true, L"N:\\", L"dir\\f.txt"},
                        Case{L"N:", true, L"N:", L""}, Case{L"N:\\", true, L"N:\\", L""},
                        Case{L"\\\\srv\\data", false, L"-", L"-"}, Case{L"", false, L"-", L"-"}}) {
    cWCS drive(L"-");
    cWCS rest(L"-");
    EXPECT_EQ(SplitDrivePath(drive, rest, c.path), c.split) << ToUtf8(c.path);
    EXPECT_STREQ(drive.Text(), c.drive);
    EXPECT_STREQ(rest.Text(), c.rest);
  }
}

}  // namespace
}  // namespace orvelline
