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
