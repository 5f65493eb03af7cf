#include "core/binding/com_init.h"

#include <objbase.h>

#include <thread>

#include <gtest/gtest.h>

#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

template <class Body>
void OnNewThread(Body body) {
  std::thread(body).join();
}

TEST(ComInit, UndoesOnlyWhatItDid) {
  int uninitialised = 0;
  const auto patch = PATCH_EXPORT(ThisProgram(), CoUninitialize, [&] {
    ++uninitialised;
    REAL(CoUninitialize)();
  });

  OnNewThread([] {
    const cComInit idle(nullptr, false);
    EXPECT_EQ(idle.result, S_FALSE);
  });
  EXPECT_EQ(uninitialised, 0);

  OnNewThread([] {
    const cComInit com(nullptr, true);
    EXPECT_EQ(com.result, S_OK);
  });
  EXPECT_EQ(uninitialised, 1);

  OnNewThread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    {
      const cComInit nested(nullptr, true);
      EXPECT_EQ(nested.result, S_FALSE);
    }
    // The thread's own initialisation and the guard's are both still there.
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
  });
  EXPECT_EQ(uninitialised, 1);
}

TEST(ComInit, DoesNothingWhenComCannotBeBound) {
  const HiddenExport hidden(ThisProgram(), "CoUninitialize");
  OnNewThread([] {
    {
      const cComInit com(nullptr, true);
      EXPECT_EQ(com.result, S_FALSE);
    }
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
  });
}

}  // namespace
}  // namespace orvelline
