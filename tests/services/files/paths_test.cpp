#include "services/files/paths.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/memory/owned.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

TEST(Paths, SplitPathAtKeepsPartsWithinTheirBuffers) {
  const std::wstring longName(kPathPartRoom, L'n');
  const struct {
    std::wstring path;
    wchar_t separator;
    int result;
    // Null: left as it was.
    const wchar_t* folder;
    const wchar_t* name;
  } cases[] = {
      {LR"(D:\folder\file.txt)", L'\\', 10, LR"(D:\folder)", L"file.txt"},
      {L"file.txt", L'\\', 0, L"", L"file.txt"},
      {LR"(D:\)", L'\\', 3, L"D:", L""},
      {LR"(\name)", L'\\', 1, L"", L"name"},
      {L"a/b/c", L'/', 4, L"a/b", L"c"},
      {L"", L'\\', 0, L"", L""},
      {LR"(D:\)" + longName, L'\\', 0, L"D:", L""},
      {longName + LR"(\x)", L'\\', 0, nullptr, nullptr},
      {longName, L'\\', 0, L"", L""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    wchar_t folder[MAX_PATH];
    wchar_t name[MAX_PATH];
    std::wmemset(folder, L'?', MAX_PATH);
    std::wmemset(name, L'?', MAX_PATH);
    EXPECT_EQ(SplitPathAt(row.path.c_str(), folder, name, row.separator), row.result);
    for (const auto& [part, expected] :
         {std::pair(folder, row.folder), std::pair(name, row.name)}) {
      if (expected) {
        EXPECT_STREQ(part, expected);
      } else {
        EXPECT_EQ(part[0], L'?');
      }
    }
    if (row.name) EXPECT_EQ(name[kPathPartRoom - 1], 0);
  }
  EXPECT_EQ(SplitPathAt(LR"(D:\a\b)", nullptr, nullptr), 5);
}

TEST(Paths, SplitPathAIgnoresABackslashAtTheStart) {
  const std::string longName(MAX_PATH, 'n');
  const struct {
    std::string path;
    int result;
    const char* folder;
    std::string name;
  } cases[] = {
      {"\\name", 0, "", "\\name"},
      {"D:\\folder\\file.txt", 10, "D:\\folder", "file.txt"},
      {"a\\b", 2, "a", "b"},
      {"x", 0, "", "x"},
      {"", 0, "", ""},
      {"a\\" + longName, 2, "a", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    char folder[2 * MAX_PATH];
    char name[MAX_PATH];
    std::memset(folder, '?', sizeof folder);
    std::memset(name, '?', sizeof name);
    EXPECT_EQ(SplitPathA(row.path.c_str(), folder, name), row.result);
    EXPECT_STREQ(folder, row.folder);
    EXPECT_EQ(name, row.name);
  }
}

TEST(Paths, SplitPathIntoStringsHasNoLimit) {
  const std::wstring folderPart = L"D:\\" + std::wstring(600, L'f');
  cWCS folder(L"old");
  cWCS name(L"old");
  EXPECT_EQ(SplitPath((folderPart + L"\\file").c_str(), &folder, &name), 604);
  EXPECT_EQ(folder.View(), folderPart);
  EXPECT_STREQ(name.Text(), L"file");
  EXPECT_EQ(SplitPath(L"file", &folder, &name), 0);
  EXPECT_STREQ(folder.Text(), L"");
  EXPECT_STREQ(name.Text(), L"file");
}

TEST(Paths, MakePathJoinsThePartsThatAreGiven) {
  const std::wstring longName(300, L'n');
  const struct {
    const wchar_t* drive;
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* extension;
    std::wstring path;
  } cases[] = {
      {L"D:", L"work", L"a", L"txt", LR"(D:\work\a.txt)"},
      {L"D:", L"work", L"a", L".txt", LR"(D:\work\a.txt)"},
      {LR"(D:\)", LR"(work\)", L"a.", L"txt", LR"(D:\work\a.txt)"},
      {nullptr, nullptr, L"a", L"txt", L"a.txt"},
      {L"", L"work", L"a", nullptr, LR"(work\a)"},
      {L"D:", nullptr, nullptr, nullptr, LR"(D:\)"},
      {L"D:", nullptr, longName.c_str(), L"txt", (LR"(D:\)" + longName).substr(0, kPathPartRoom)},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    wchar_t output[MAX_PATH];
    std::wmemset(output, L'?', MAX_PATH);
    MakePath(output, row.drive, row.folder, row.name, row.extension);
    EXPECT_EQ(output, row.path);
    EXPECT_EQ(output[MAX_PATH - 1], 0);
  }
}

TEST(Paths, RelativePathsClimbWithEachLeadingDoubleDot) {
  const struct {
    const wchar_t* folder;
    const wchar_t* relative;
    const wchar_t* result;
  } cases[] = {
      {LR"(D:\a\b\)", LR"(..\..\c)", LR"(D:\c\)"},
      {LR"(D:\a)", L"..", L"D:"},
      {LR"(D:\a)", L".", LR"(D:\a\.)"},
      {LR"(D:\a)", L"", LR"(D:\a)"},
      {LR"(D:\a)", nullptr, LR"(D:\a)"},
      {LR"(D:\a)", LR"(b\c)", LR"(D:\a\b\c)"},
      {LR"(D:\a\b)", LR"(..\)", LR"(D:\a)"},
      {LR"(D:\a\\)", L".x", LR"(D:\a\.x\)"},
      {L"a", L"..", L""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << row.folder << L" + " << (row.relative ? row.relative : L""));
    cWCS folder(row.folder);
    EXPECT_STREQ(AppendRelativePath(folder, row.relative), row.result);
  }
}

TEST(Paths, ExpansionDropsTheQuotesOfAQuotedResult) {
  SetEnvironmentVariableW(L"ORVELLINE_QUOTED", LR"("C:\Program Files\x")");
  const std::wstring longValue(400, L'v');
  SetEnvironmentVariableW(L"ORVELLINE_LONG", longValue.c_str());
  const struct {
    const wchar_t* text;
    std::wstring result;
  } cases[] = {
      {L"%ORVELLINE_QUOTED%", LR"(C:\Program Files\x)"},
      {L"%ORVELLINE_UNDEFINED%", L"%ORVELLINE_UNDEFINED%"},
      {L"<%ORVELLINE_LONG%>", L"<" + longValue + L">"},
      {L"\"", L""},
      {nullptr, L""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.result);
    cWCS out(L"old");
    bool expanded = false;
    EXPECT_EQ(ExpandEnvStrings(out, row.text, &expanded), row.result);
    EXPECT_TRUE(expanded);
  }
}

TEST(Paths, CurrentFolderComesWhole) {
  const ScratchFolder scratch;
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  Require(SetCurrentDirectoryW(scratch.Path().c_str()), "entering the scratch folder");
  cWCS out(L"old");
  const int length = GetCurrentDirWCS(out);
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(out.View(), scratch.Path());
  EXPECT_EQ(length, out.Length());
}

class NearModule : public testing::Test {
 protected:
  NearModule() {
    std::filesystem::copy_file(BuiltFile(L"empty_module.dll"), bin + L"\\module.dll");
    module.Reset(LoadLibraryW((bin + L"\\module.dll").c_str()));
    Require(static_cast<bool>(module), "loading the module");
  }

  ScratchFolder scratch;
  std::wstring bin = scratch.Folder(LR"(top\middle\bin)");
  ModuleHolder module;
};

TEST_F(NearModule, FindsFilesBesideAboveAndBelowTheModule) {
  const std::wstring above = scratch.File(LR"(top\Wanted.TXT)");
  const std::wstring beside = scratch.File(LR"(top\middle\bin\Beside.txt)");
  const std::wstring shared = scratch.File(LR"(top\middle\bin\Shared\shared.txt)");
  const struct {
    const wchar_t* name;
    DWORD flags;
    const wchar_t* subfolder;
    std::wstring found;  // Empty: not found.
  } cases[] = {
      {L"wanted.txt", kClimbToParents, nullptr, above},
      {L"wanted.txt", kNearModuleOnly, L"Shared", L""},
      {L"beside.txt", kNearModuleOnly, nullptr, beside},
      {L"shared.txt", kNearModuleOnly, L"Shared", shared},
      {L"shared.txt", kClimbToParents, nullptr, L""},
      {L"missing.txt", kAcceptFirstCandidate, nullptr, bin + L"\\missing.txt"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    cWCS out(L"old");
    EXPECT_EQ(FindFileNearModule(out, row.name, module.Get(), row.flags, row.subfolder),
              !row.found.empty());
    EXPECT_EQ(out.View(), row.found.empty() ? L"old" : row.found);
  }
}

}  // namespace
}  // namespace orvelline
