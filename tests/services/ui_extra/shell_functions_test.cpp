#include "services/ui/shell_functions.h"

#include <shobjidl.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "core/binding/com_init.h"
#include "tests/services/ui_extra/shell_test_resources.h"
#include "tests/support/import_patch.h"
#include "tests/support/no_parameter_handler.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

std::wstring PathOf(LPCITEMIDLIST list) {
  wchar_t path[MAX_PATH] = {};
  SHGetPathFromIDListW(list, path);
  return path;
}

TEST(FolderBrowser, HandsBackTheChosenFoldersPath) {
  const ScratchFolder folder;
  BROWSEINFOW seen{};
  std::wstring title;
  const auto browse = PATCH_IMPORT(ThisProgram(), SHBrowseForFolderW, [&](BROWSEINFOW* info) {
    seen = *info;
    title = info->lpszTitle;
    return ILCreateFromPathW(folder.Path().c_str());
  });
  wchar_t path[MAX_PATH] = L"before";
  ASSERT_TRUE(BrowseForFolderRes(ThisProgram(), kPickFolderTitle, nullptr, path,
                                 BIF_RETURNONLYFSDIRS, CSIDL_PERSONAL));
  EXPECT_EQ(std::wstring(path), folder.Path());
  EXPECT_EQ(title, L"Pick a folder");
  EXPECT_EQ(seen.ulFlags, static_cast<UINT>(BIF_RETURNONLYFSDIRS));
  EXPECT_NE(seen.pidlRoot, nullptr);

  ASSERT_TRUE(BrowseForFolder(L"t", nullptr, path, 0));
}

TEST(FolderBrowser, ACancelOrAFolderWithoutPathLeavesTheBufferAlone) {
  LPITEMIDLIST (*answer)() = [] { return static_cast<LPITEMIDLIST>(nullptr); };
  const auto browse =
      PATCH_IMPORT(ThisProgram(), SHBrowseForFolderW, [&](BROWSEINFOW*) { return answer(); });
  wchar_t path[MAX_PATH] = L"before";
  EXPECT_FALSE(BrowseForFolder(L"t", nullptr, path, 0));
  EXPECT_STREQ(path, L"before");
  answer = [] {
    LPITEMIDLIST list = nullptr;
    SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &list);
    return list;
  };
  EXPECT_FALSE(BrowseForFolder(L"t", nullptr, path, 0));
  EXPECT_STREQ(path, L"before");
}

// The common item dialog as far as the picker uses it, answering with a chosen path.
class FakeFolderDialog : public IFileOpenDialog, public IShellItem {
 public:
  explicit FakeFolderDialog(std::wstring answer, HRESULT shown = S_OK)
      : chosen(std::move(answer)), showResult(shown) {}

  FILEOPENDIALOGOPTIONS options = 0;
  std::wstring title;
  std::wstring startFolder;
  LONG references = 1;

  // IUnknown, for both interfaces.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }

  HRESULT STDMETHODCALLTYPE Show(HWND) override { return showResult; }
  HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS value) override {
    options = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR text) override {
    title = text;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* item) override {
    wchar_t* name = nullptr;
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
      startFolder = name;
      CoTaskMemFree(name);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResult(IShellItem** item) override {
    AddRef();
    *item = this;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN, LPWSTR* name) override {
    const size_t bytes = (chosen.size() + 1) * sizeof(wchar_t);
    *name = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    std::memcpy(*name, chosen.c_str(), bytes);
    return S_OK;
  }

  // What the picker does not call.
  HRESULT STDMETHODCALLTYPE SetFileTypes(UINT, const COMDLG_FILTERSPEC*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IFileDialogEvents*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFolder(IShellItem**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurrentSelection(IShellItem**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOkButtonLabel(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFileNameLabel(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddPlace(IShellItem*, FDAP) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetDefaultExtension(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close(HRESULT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetClientGuid(REFGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ClearClientData() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFilter(IShellItemFilter*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetResults(IShellItemArray**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSelectedItems(IShellItemArray**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE BindToHandler(IBindCtx*, REFGUID, REFIID, void**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetParent(IShellItem**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAttributes(SFGAOF, SFGAOF*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Compare(IShellItem*, SICHINTF, int*) override { return E_NOTIMPL; }

 private:
  std::wstring chosen;
  HRESULT showResult;
};

auto DialogIs(FakeFolderDialog& dialog, CLSID& asked) {
  return PATCH_IMPORT(ThisProgram(), CoCreateInstance,
                      [&](REFCLSID id, IUnknown*, DWORD, REFIID, void** out) {
                        asked = id;
                        dialog.AddRef();
                        *out = static_cast<IFileOpenDialog*>(&dialog);
                        return S_OK;
                      });
}

TEST(FolderDialog, PicksAFolderAndTellsTheRoomThatACutNameNeeds) {
  const cComInit com(nullptr, true);
  const ScratchFolder start;
  FakeFolderDialog dialog(L"C:\\Chosen folder");
  CLSID asked{};
  const auto create = DialogIs(dialog, asked);

  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  ASSERT_EQ(PickFolderDialog(path, &size, L"Where?", start.Path().c_str(), nullptr), S_OK);
  EXPECT_TRUE(IsEqualCLSID(asked, CLSID_FileOpenDialog));
  EXPECT_EQ(dialog.options, static_cast<FILEOPENDIALOGOPTIONS>(FOS_PICKFOLDERS));
  EXPECT_EQ(dialog.title, L"Where?");
  EXPECT_EQ(_wcsicmp(dialog.startFolder.c_str(), start.Path().c_str()), 0);
  EXPECT_STREQ(path, L"C:\\Chosen folder");
  EXPECT_EQ(size, 17u);

  wchar_t small[8];
  DWORD smallSize = 8;
  ASSERT_EQ(PickFolderDialog(small, &smallSize, nullptr, nullptr, nullptr), S_OK);
  EXPECT_STREQ(small, L"C:\\Chos");
  EXPECT_EQ(smallSize, 17u);
  EXPECT_EQ(dialog.references, 1);
}

TEST(FolderDialog, ACancelIsTheDialogsAnswer) {
  const cComInit com(nullptr, true);
  FakeFolderDialog dialog(L"C:\\x", HRESULT_FROM_WIN32(ERROR_CANCELLED));
  CLSID asked{};
  const auto create = DialogIs(dialog, asked);
  wchar_t path[MAX_PATH] = L"before";
  DWORD size = MAX_PATH;
  EXPECT_EQ(PickFolderDialog(path, &size, nullptr, nullptr, nullptr),
            HRESULT_FROM_WIN32(ERROR_CANCELLED));
  EXPECT_STREQ(path, L"before");
  EXPECT_EQ(size, static_cast<DWORD>(MAX_PATH));
}

TEST(ShellItems, APathBecomesAListAndFileInformation) {
  const ScratchFolder folder;
  const std::wstring file = folder.File(L"notes.txt", "x");
  const LPITEMIDLIST list = PathToIdList(file.c_str(), true);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(PathOf(list), file);
  CoTaskMemFree(list);
  EXPECT_EQ(PathToIdList(folder.Path(L"missing\\x.txt").c_str(), true), nullptr);

  SHFILEINFOW info{};
  EXPECT_NE(GetShellFileInfo(file.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME, true), 0u);
  EXPECT_EQ(std::wstring(info.szDisplayName).substr(0, 5), L"notes");
}

TEST(ShellItems, SpecialFolderInfoFailsOnlyForAZeroAnswer) {
  SHFILEINFOW info{};
  EXPECT_TRUE(GetSpecialFolderInfo(&info, SHGFI_DISPLAYNAME, CSIDL_DESKTOP));
  EXPECT_NE(info.szDisplayName[0], 0);

  DWORD_PTR answer = 0;
  const auto fileInfo = PATCH_IMPORT(ThisProgram(), SHGetFileInfoW,
                                     [&](const wchar_t*, DWORD, SHFILEINFOW*, UINT, UINT flags) {
                                       EXPECT_NE(flags & SHGFI_PIDL, 0u);
                                       return answer;
                                     });
  EXPECT_FALSE(GetSpecialFolderInfo(&info, SHGFI_ICON, CSIDL_DESKTOP));
  answer = 0x80000000;  // an image list whose handle has the top bit of its low half set
  EXPECT_TRUE(GetSpecialFolderInfo(&info, SHGFI_SYSICONINDEX, CSIDL_DESKTOP));
  const auto location =
      PATCH_IMPORT(ThisProgram(), SHGetFolderLocation,
                   [](HWND, int, HANDLE, DWORD, LPITEMIDLIST*) { return E_FAIL; });
  EXPECT_FALSE(GetSpecialFolderInfo(&info, SHGFI_SYSICONINDEX, CSIDL_DESKTOP));
}

TEST(CommandLine, SkipsTheProgramsNameAndTheBlanksBehindIt) {
  const wchar_t* line = nullptr;
  const auto commandLine =
      PATCH_IMPORT(ThisProgram(), GetCommandLineW, [&] { return const_cast<wchar_t*>(line); });
  const struct {
    const wchar_t* line;
    const wchar_t* args;
  } rows[] = {
      {L"\"C:\\Program Files\\tool.exe\" -a b", L"-a b"},
      {L"tool.exe   -a", L"-a"},
      {L"tool.exe", L""},
      {L"\"C:\\Program Files\\tool.exe\"", L""},
      {L"\"unclosed -a", L""},
  };
  for (const auto& row : rows) {
    line = row.line;
    EXPECT_STREQ(GetCommandLineArgs(true), row.args) << testing::PrintToString(row.line);
    EXPECT_STREQ(GetCommandLineArgs(false), row.line);
  }
}

// Another thread may still read what an earlier call gave it.
TEST(CommandLine, AnEarlierAnswerStaysAsItWasThroughLaterCalls) {
  const wchar_t* line = L"tool.exe -a";
  const auto commandLine =
      PATCH_IMPORT(ThisProgram(), GetCommandLineW, [&] { return const_cast<wchar_t*>(line); });
  const wchar_t* whole = GetCommandLineArgs(false);
  const wchar_t* args = GetCommandLineArgs(true);
  for (const wchar_t* later : {L"tool.exe -b", L"a longer tool.exe -c"}) {
    line = later;
    EXPECT_STREQ(GetCommandLineArgs(false), later);
    EXPECT_STREQ(whole, L"tool.exe -a");
    EXPECT_STREQ(args, L"-a");
  }
  line = L"tool.exe -a";
  EXPECT_STREQ(GetCommandLineArgs(true), L"-a");
}

TEST(Numbers, AreWrittenInTheirRadix) {
  EXPECT_STREQ(IntToText(255, 16), L"ff");
  EXPECT_STREQ(IntToText(-5, 10), L"-5");
  EXPECT_STREQ(IntToText(-1, 16), L"ffffffffffffffff");
  EXPECT_STREQ(IntToText(5, 2), L"101");
  EXPECT_STREQ(IntToText(5, 1), L"");
}

TEST(Numbers, FitEveryRadixAtItsExtremesInAHostWithoutAParameterHandler) {
  const NoParameterHandler bare;
  for (int radix = 2; radix <= 36; ++radix) {
    for (const int value : {INT_MIN, -1, 0, INT_MAX}) {
      // Outside radix 10 the runtime writes the 64 bits of the widened value.
      const int64_t wide = value;
      char expected[80] = {};
      const auto end =
          radix == 10
              ? std::to_chars(expected, std::end(expected), wide).ptr
              : std::to_chars(expected, std::end(expected), static_cast<uint64_t>(wide), radix).ptr;
      EXPECT_EQ(IntToText(value, radix), std::wstring(expected, end))
          << value << " in radix " << radix;
    }
  }
}

}  // namespace
}  // namespace orvelline
