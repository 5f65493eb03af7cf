// Thousands of menus, sheets and loads, after which the process holds what it held before.
#include <windows.h>

#include <malloc.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "resources/ids.h"
#include "tests/host/host_run.h"
#include "tests/support/import_patch.h"
#include "tests/support/progress.h"

namespace orvelline {
namespace {

using testing::ElementsAre;

// Each test repeats its work a few times before the first measurement, so that what is loaded or
// cached on first use counts in both and does not pass for a leak.
class Leaks : public HostRun {};

// The control for the tests below: it makes the module leak known amounts and expects the gauge to
// show them.
TEST_F(Leaks, TheGaugeSeesWhatTheModuleFailsToGiveBack) {
  Install();
  UseShippedModule();
  const std::wstring file = scratch.File(L"a.txt");
  for (int i = 0; i < 5; ++i) RightClick({file});
  const ResourceUse before = Measure();
  int keys = 0;
  int objects = 0;
  size_t bytes = 0;
  {
    // The module is told that the key was closed while it stays open. Every call is counted, so
    // the exact match below also needs each call to name a handle that was really open.
    const auto keepKeys = PATCH_IMPORT(Module().Handle(), RegCloseKey, [&](HKEY) {
      ++keys;
      return static_cast<LSTATUS>(ERROR_SUCCESS);
    });
    const auto keepObjects = PATCH_IMPORT(Module().Handle(), DeleteObject, [&](HGDIOBJ) {
      ++objects;
      return TRUE;
    });
    // Freeing null gives nothing back, so it adds nothing to the sum.
    const auto keepBlocks = PATCH_IMPORT(Module().Handle(), free, [&](void* block) {
      if (block) bytes += _msize(block);
    });
    for (int i = 0; i < 10; ++i) RightClick({file});
  }
  HMENU planted[3] = {CreatePopupMenu(), CreatePopupMenu(), CreatePopupMenu()};
  const ResourceUse after = Measure();
  // Destroyed before the first assertion, which would return from the test and leave them behind.
  for (const HMENU menu : planted) DestroyMenu(menu);
  // Had no call gone through the patches, the comparisons below would hold with zero on both sides
  // and prove nothing.
  ASSERT_GT(keys, 0);
  ASSERT_GT(objects, 0);
  ASSERT_GT(bytes, 0u);
  EXPECT_EQ(after.handles - before.handles, keys);
  EXPECT_EQ(after.gdiObjects - before.gdiObjects, objects);
  EXPECT_EQ(after.userObjects - before.userObjects, 3);
  // Where the heap has pools, the first blocks of a size go into the free slots of a pool that
  // was counted already: 8 KB of the 900 KB planted here.
  const int64_t unseen = HeapPoolsSmallBlocks() ? HeapSlack() : 0;
  // A lower bound, because the heap may spend more on a block than the size it reports.
  EXPECT_GE(after.heapBytes - before.heapBytes, static_cast<int64_t>(bytes) - unseen);
  // With the planted menus gone the gauge must come down again as well.
  EXPECT_EQ(Measure().userObjects, before.userObjects);
}

TEST_F(Leaks, NoneAfterTwoThousandRightClicks) {
  Install();
  UseShippedModule();
  const std::wstring file = scratch.File(L"report.doc");
  const std::wstring folder = scratch.Folder(L"docs");
  const std::vector<std::wstring> expected = RightClick({file});
  ASSERT_EQ(expected.size(), 5u);
  for (int i = 0; i < 20; ++i) RightClick({folder, file});
  const ResourceUse before = Measure();
  for (int i = 0; i < 2000; ++i) {
    const std::vector<std::wstring> texts = i % 2 ? RightClick({folder, file}) : RightClick({file});
    // Even rounds select the lone file and must give the first menu again; odd rounds, with the
    // folder too, are there for their use of resources.
    if (i % 2 == 0) ASSERT_EQ(texts, expected) << i;
    StillGoing();
  }
  ExpectSameUse(before, Measure());
}

TEST_F(Leaks, NoneAfterTwoHundredSheets) {
  Install();
  UseShippedModule();
  // A container too short for a header: its page says so in a box, and asks no program.
  const std::wstring container = scratch.File(L"box.qoc", std::string(100, 'x'));
  // The box watch is new on each call, so exactly one box is expected every time.
  const auto sheet = [&] {
    const MessageBoxes boxes;
    return Sheet(container, IDC_PATH) == container && boxes.Shown().size() == 1;
  };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sheet());
  const ResourceUse before = Measure();
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(sheet()) << i;
    StillGoing();
  }
  ExpectSameUse(before, Measure());
}

TEST_F(Leaks, NoneAfterTwoHundredLoadsUsesAndUnloads) {
  Install();
  const std::wstring shipped = BuiltFile(L"..\\OVShExt.dll");
  const std::wstring file = scratch.File(L"a.txt");
  // The null handle at the end shows that the DLL has really left the process. Were it still held
  // elsewhere, later rounds would just raise its load count and test no unloading.
  const auto round = [&] {
    module = std::make_unique<LoadedModule>(shipped);
    EXPECT_EQ(RightClick({file}).size(), 5u);
    EXPECT_TRUE(Module().CanUnload());
    module.reset();
    EXPECT_EQ(GetModuleHandleW(shipped.c_str()), nullptr);
  };
  for (int i = 0; i < 3; ++i) round();
  const ResourceUse before = Measure();
  for (int i = 0; i < 200; ++i) {
    round();
    StillGoing();
  }
  ExpectSameUse(before, Measure());
}

}  // namespace
}  // namespace orvelline
