// How the cost of a right-click and of a list file grows with the selection. Each figure is the
// best of a few runs, and only ratios within one run are compared.
#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/memory/owned.h"
#include "resources/ids.h"
#include "shellext/launch/list_file.h"
#include "tests/shellext/installed_family.h"

namespace orvelline {
namespace {

double BestSeconds(int runs, const std::function<void()>& work) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

std::vector<std::wstring> Names(const std::wstring& first, size_t count) {
  std::vector<std::wstring> names{first};
  for (size_t i = 1; i < count; ++i) names.push_back(L"C:\\selected\\file " + std::to_wstring(i));
  return names;
}

class SelectionCost : public InstalledFamily {};

TEST_F(SelectionCost, ARightClickReadsOnlyTheFirstNameAndTheCount) {
  Install();
  // What ships is what is timed.
  module = std::make_unique<LoadedModule>(BuiltFile(L"..\\OVShExt.dll"));
  const std::wstring file = scratch.File(L"a.txt");
  const auto one = FileDropObject(Names(file, 1));
  const auto many = FileDropObject(Names(file, 10000));
  const auto object = Module().Create<IContextMenu>();
  const auto init = As<IShellExtInit>(object.Get());
  const auto menuFor = [&](IDataObject* selection) {
    return [&, selection] {
      init->Initialize(nullptr, selection, nullptr);
      MenuHolder menu(CreatePopupMenu());
      ASSERT_EQ(HRESULT_CODE(object->QueryContextMenu(menu.Get(), 0, 1, 0x7FFF, CMF_NORMAL)), 3);
    };
  };
  menuFor(one.Get())();
  const double oneItem = BestSeconds(7, menuFor(one.Get()));
  const double manyItems = BestSeconds(7, menuFor(many.Get()));
  std::printf("right-click: %.6f s for one item, %.6f s for 10,000\n", oneItem, manyItems);
  EXPECT_LE(manyItems, 1.5 * oneItem)
      << oneItem << " s for one item, " << manyItems << " s for 10,000";
}

// A 32-bit value as the extension reads its settings: open, read, close.
DWORD ReadDword(HKEY root, const wchar_t* subkey, const wchar_t* name) {
  KeyHolder key;
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, key.Put()) !=
          ERROR_SUCCESS ||
      RegQueryValueExW(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS)
    return 0xFFFFFFFF;
  return value;
}

// The Windows calls that one right-click on a file cannot do without, and nothing else: the
// selection's first name and count, whether it exists and is a folder, the maker's and the archive
// program's switches, and the menu's texts and items. A file is never asked of the driver.
void BareRightClick(IDataObject* selection, HMODULE module, HBITMAP bitmap) {
  selection->AddRef();
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  ASSERT_EQ(selection->GetData(&format, &medium), S_OK);
  const auto drop = static_cast<HDROP>(medium.hGlobal);
  wchar_t first[MAX_PATH];
  ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 1u);
  DragQueryFileW(drop, 0, first, MAX_PATH);
  GetFileAttributesW(first);
  WIN32_FIND_DATAW found{};
  FindClose(FindFirstFileW(first, &found));
  ReadDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne", L"QCM_flags");
  if (ReadDword(HKEY_CURRENT_USER, L"SOFTWARE\\Quarne\\Pelloquin", L"shellMenuFlags") == 0xFFFFFFFF)
    ReadDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne\\Pelloquin", L"shellMenuFlags");
  MenuHolder menu(CreatePopupMenu());
  UINT position = 0;
  InsertMenuW(menu.Get(), position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  UINT id = 1;
  for (const UINT text : {IDS_WIPE_DELETE, IDS_ADD_TO, IDS_SEND}) {
    wchar_t shown[256];
    LoadStringW(module, text, shown, 256);
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_STRING | MIIM_BITMAP;
    item.wID = id++;
    item.dwTypeData = shown;
    item.hbmpItem = bitmap;
    InsertMenuItemW(menu.Get(), position++, TRUE, &item);
  }
  InsertMenuW(menu.Get(), position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  ReleaseStgMedium(&medium);
  selection->Release();
}

TEST_F(SelectionCost, ARightClickCostsLittleBeyondTheWindowsCallsItNeeds) {
  Install();
  module = std::make_unique<LoadedModule>(BuiltFile(L"..\\OVShExt.dll"));
  const auto selection = FileDropObject(Names(scratch.File(L"a.txt"), 1));
  const auto object = Module().Create<IContextMenu>();
  const auto init = As<IShellExtInit>(object.Get());
  const BitmapHolder bitmap(LoadBitmapA(module->Handle(), MAKEINTRESOURCEA(152)));
  constexpr int kClicks = 200;
  const auto clicks = [&] {
    for (int i = 0; i < kClicks; ++i) {
      init->Initialize(nullptr, selection.Get(), nullptr);
      MenuHolder menu(CreatePopupMenu());
      ASSERT_EQ(HRESULT_CODE(object->QueryContextMenu(menu.Get(), 0, 1, 0x7FFF, CMF_NORMAL)), 3);
    }
  };
  const auto bare = [&] {
    for (int i = 0; i < kClicks; ++i)
      BareRightClick(selection.Get(), module->Handle(), bitmap.Get());
  };
  clicks();
  bare();
  const double extension = BestSeconds(7, clicks);
  const double calls = BestSeconds(7, bare);
  std::printf("right-click: %.6f s for the extension, %.6f s for its Windows calls alone: %.3f\n",
              extension / kClicks, calls / kClicks, extension / calls);
  EXPECT_LE(extension, 1.25 * calls)
      << extension << " s for the extension, " << calls << " s for the bare loop";
}

TEST(ListFileCost, GrowsLinearlyAndCostsLittleBeyondItsWrites) {
  const auto timeList = [](size_t count) {
    const HGLOBAL block = MakeDropBlock(Names(L"C:\\selected\\first", count));
    const double seconds = BestSeconds(3, [&] {
      cFileList list(static_cast<HDROP>(block));
      const wchar_t* path = list.WriteListFile(nullptr);
      ASSERT_NE(path, nullptr);
      DeleteFileW(path);
    });
    GlobalFree(block);
    return seconds;
  };
  // The same lines, written one by one into a file of the same kind.
  const auto timeBareLoop = [](size_t count) {
    const std::vector<std::wstring> names = Names(L"C:\\selected\\first", count);
    const ScratchFolder folder;
    const std::wstring path = folder.Path(L"bare.tmp");
    return BestSeconds(3, [&] {
      const HandleHolder file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
      DWORD written = 0;
      WriteFile(file.Get(), "\xFF\xFE", 2, &written, nullptr);
      for (const std::wstring& name : names) {
        const std::wstring line = name + L"\r\n";
        WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size() * 2), &written, nullptr);
      }
    });
  };
  const double small = timeList(10000);
  const double large = timeList(100000);
  const double bare = timeBareLoop(100000);
  std::printf("list file: %.4f s for 10,000, %.4f s for 100,000, %.4f s for the bare loop\n", small,
              large, bare);
  EXPECT_LE(large, 15 * small) << small << " s for 10,000, " << large << " s for 100,000";
  EXPECT_LE(large, 2 * bare) << large << " s for the list, " << bare << " s for the bare loop";
}

}  // namespace
}  // namespace orvelline
