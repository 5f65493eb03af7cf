#include "core/memory/owned.h"

#include <gtest/gtest.h>

namespace orvelline {
namespace {

int g_closed = 0;

void CloseAndSpoilLastError(HANDLE) {
  ++g_closed;
  SetLastError(ERROR_INVALID_HANDLE);
}

TEST(Owned, ClosesAValidHandleOnceAndKeepsTheLastError) {
  using Counted = Owned<KernelKind<CloseAndSpoilLastError>>;
  SetLastError(ERROR_DISK_FULL);
  {
    Counted first(&g_closed);
    const Counted second(std::move(first));
    const Counted invalid(INVALID_HANDLE_VALUE);
    EXPECT_TRUE(second);
    EXPECT_FALSE(invalid);
  }
  EXPECT_EQ(GetLastError(), DWORD{ERROR_DISK_FULL});
  EXPECT_EQ(g_closed, 1);
}

}  // namespace
}  // namespace orvelline
