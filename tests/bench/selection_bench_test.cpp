// How the cost of a right-click and of a list file grows with the selection. Each figure is the
// best of a few runs or the median of several ratios, and only ratios within one run are compared.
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
#include "tests/support/progress.h"

namespace orvelline {
namespace {

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double BestSeconds(int runs, const std::function<void()>& work) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    best = std::min(best, Seconds(work));
    StillGoing();
  }
  return best;
}

// The median, over `pairs` pairs of runs, of the time of `work` against that of `reference`. The
// two runs of a pair follow each other, first one and then the other first in turn, so that both
// feel the same load of a shared machine; a best of each, taken one after the other, does not.
double MedianRatio(int pairs, const std::function<void()>& work,
                   const std::function<void()>& reference) {
  std::vector<double> ratios;
  for (int i = 0; i < pairs; ++i) {
    const bool workFirst = i % 2 == 0;
    const double first = Seconds(workFirst ? work : reference);
    const double second = Seconds(workFirst ? reference : work);
    ratios.push_back(workFirst ? first / second : second / first);
    StillGoing();
  }
  std::ranges::nth_element(ratios, ratios.begin() + pairs / 2);
  return ratios[pairs / 2];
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
  const double ratio = MedianRatio(31, menuFor(many.Get()), menuFor(one.Get()));
  std::printf("right-click on 10,000 items against one on a single item: %.3f\n", ratio);
  EXPECT_LE(ratio, 1.5);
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

// What a folder adds to a right-click: the driver is asked whether it is a mounted drive (the
// driver's question makes sure of the folder itself first), and Windows whether it is a volume's
// root and whether it lies on NTFS, where it may be encrypted.
void BareFolderQuestions(const wchar_t* folder) {
  WIN32_FIND_DATAW found{};
  FindClose(FindFirstFileW(folder, &found));
  const HandleHolder device(CreateFileW(L"\\\\.\\OVBUS", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (device) {
    std::vector<BYTE> record(1520);
    DWORD returned = 0;
    DeviceIoControl(device.Get(), 0x72029, record.data(), 1520, record.data(), 1520, &returned,
                    nullptr);
  }
  wchar_t volume[MAX_PATH];
  const std::wstring mountPoint = std::wstring(folder) + L'\\';
  GetVolumeNameForVolumeMountPointW(mountPoint.c_str(), volume, MAX_PATH);
  const HandleHolder opened(CreateFileW(folder, READ_CONTROL, 7, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  wchar_t finalPath[MAX_PATH];
  GetFinalPathNameByHandleW(opened.Get(), finalPath, MAX_PATH, 0);
  wchar_t fileSystem[64];
  const wchar_t root[] = {finalPath[4], L':', L'\\', 0};
  GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, 64);
  KeyHolder folderContainers;
  RegOpenKeyExW(HKEY_CLASSES_ROOT, L".ovf", 0, KEY_QUERY_VALUE, folderContainers.Put());
}

// The Windows calls that one right-click cannot do without, and nothing else: the selection's
// first name and count, whether it exists and is a folder, the folder's questions, the maker's
// and the archive program's switches, and the menu's texts and items.
void BareRightClick(IDataObject* selection, bool folder, const std::vector<UINT>& texts,
                    HMODULE module, HBITMAP bitmap) {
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
  if (folder) BareFolderQuestions(first);
  ReadDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne", L"QCM_flags");
  if (ReadDword(HKEY_CURRENT_USER, L"SOFTWARE\\Quarne\\Pelloquin", L"shellMenuFlags") == 0xFFFFFFFF)
    ReadDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne\\Pelloquin", L"shellMenuFlags");
  MenuHolder menu(CreatePopupMenu());
  UINT position = 0;
  InsertMenuW(menu.Get(), position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  UINT id = 1;
  for (const UINT text : texts) {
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

// One right-click on a file and one on a folder, each against the bare loop of its calls.
TEST_F(SelectionCost, ARightClickCostsLittleBeyondTheWindowsCallsItNeeds) {
  Install();
  // Folders may be encrypted, so that a folder is asked every question.
  folderContainers.Create();
  module = std::make_unique<LoadedModule>(BuiltFile(L"..\\OVShExt.dll"));
  const BitmapHolder bitmap(LoadBitmapA(module->Handle(), MAKEINTRESOURCEA(152)));
  const auto object = Module().Create<IContextMenu>();
  const auto init = As<IShellExtInit>(object.Get());
  constexpr int kClicks = 200;
  for (const bool folder : {false, true}) {
    const std::wstring first = folder ? scratch.Folder(L"chosen") : scratch.File(L"a.txt");
    const auto selection = FileDropObject({first});
    UINT used = 0;
    const auto clicks = [&] {
      for (int i = 0; i < kClicks; ++i) {
        init->Initialize(nullptr, selection.Get(), nullptr);
        MenuHolder menu(CreatePopupMenu());
        used = HRESULT_CODE(object->QueryContextMenu(menu.Get(), 0, 1, 0x7FFF, CMF_NORMAL));
      }
    };
    clicks();
    // The wiping item, the archive items of the stand-in's version, and for a folder on NTFS
    // the encryption item.
    ASSERT_TRUE(used == 3 || (folder && used == 4)) << used;
    std::vector<UINT> texts{IDS_WIPE_DELETE, IDS_ADD_TO, IDS_SEND};
    if (used == 4) texts.push_back(IDS_ENCRYPT_FOLDER);
    const auto bare = [&] {
      for (int i = 0; i < kClicks; ++i) {
        BareRightClick(selection.Get(), folder, texts, module->Handle(), bitmap.Get());
      }
    };
    bare();
    const double ratio = MedianRatio(15, clicks, bare);
    std::printf("right-click on a %s (%u items) against its Windows calls alone: %.3f\n",
                folder ? "folder" : "file", used, ratio);
    EXPECT_LE(ratio, 1.25) << (folder ? "folder" : "file");
  }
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
  std::printf("list file of 100,000 names against one of 10,000: %.3f (%.4f s, %.4f s)\n",
              large / small, large, small);
  std::printf("list file of 100,000 names against a bare loop writing its lines: %.3f (%.4f s)\n",
              large / bare, bare);
  EXPECT_LE(large, 15 * small) << small << " s for 10,000, " << large << " s for 100,000";
  EXPECT_LE(large, 2 * bare) << large << " s for the list, " << bare << " s for the bare loop";
}

}  // namespace
}  // namespace orvelline
