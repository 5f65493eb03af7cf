#include "core/memory/find_holder.h"

#include <gtest/gtest.h>

#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

TEST(FindHolder, ClosesItsSearchOnceAtTheEndOfItsScope) {
  const ScratchFolder folder;
  folder.File(L"found.txt");
  int closed = 0;
  const auto counting = PATCH_IMPORT(ThisProgram(), FindClose, [&](HANDLE search) {
    ++closed;
    return REAL(FindClose)(search);
  });
  {
    FindHandleHolder holder;
    holder.text.Assign(folder.Path(L"*.txt").c_str());
    holder.handle.Reset(FindFirstFileW(holder.text.Text(), &holder.data));
    ASSERT_TRUE(holder.handle);
    EXPECT_STREQ(holder.data.cFileName, L"found.txt");
  }
  EXPECT_EQ(closed, 1);
  {
    const FindHandleHolder unused;
  }
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace orvelline
