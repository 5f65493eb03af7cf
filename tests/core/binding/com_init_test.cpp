/*
 * Checks that a guard object pairs its COM initialisation with one CoUninitialize, by counting the
 * calls that pass through a patched export. COM is initialised per thread, so each case runs on a
 * new thread and starts with COM closed.
 */
#include "core/binding/com_init.h"

#include <objbase.h>

#include <thread>

#include <gtest/gtest.h>

#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

template <class Body>
void OnNewThread(Body body) {
  // Joining before returning lets the caller read and reset the shared counter without a lock.
  std::thread(body).join();
}

// Whether COM is off on this thread: initialising it then answers S_OK.
bool ComIsClosed() {
  // On a thread that is already initialised this answers S_FALSE or RPC_E_CHANGED_MODE. A success,
  // S_FALSE included, adds to the thread's count and must be undone.
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(result)) CoUninitialize();
  return result == S_OK;
}

TEST(ComInit, BalancesEveryInitialisationThatSucceeded) {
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
    {
      const cComInit com(nullptr, true);
      EXPECT_EQ(com.result, S_OK);
    }
    EXPECT_TRUE(ComIsClosed());
  });
  EXPECT_EQ(uninitialised, 1);

  uninitialised = 0;
  OnNewThread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    for (int i = 0; i < 5; ++i) {
      const cComInit nested(nullptr, true);
      // S_FALSE here is COM's own answer and owes a CoUninitialize, whereas the idle guard above
      // reports the same value and owes none. The result alone does not tell the two apart.
      EXPECT_EQ(nested.result, S_FALSE);
    }
    // The thread's own last CoUninitialize closes COM again.
    CoUninitialize();
    EXPECT_TRUE(ComIsClosed());
  });
  // Five guards give five. The thread's direct CoUninitialize and the one in ComIsClosed do not
  // pass through the patched export.
  EXPECT_EQ(uninitialised, 5);

  // An apartment of the other kind refuses the guard, which then owes nothing.
  uninitialised = 0;
  OnNewThread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
      const cComInit refused(nullptr, true);
      EXPECT_EQ(refused.result, RPC_E_CHANGED_MODE);
    }
    CoUninitialize();
    EXPECT_TRUE(ComIsClosed());
  });
  EXPECT_EQ(uninitialised, 0);
}

TEST(ComInit, DoesNothingWhenComCannotBeBound) {
  const HiddenExport hidden(ThisProgram(), "CoUninitialize");
  OnNewThread([] {
    {
      const cComInit com(nullptr, true);
      EXPECT_EQ(com.result, S_FALSE);
    }
    // S_OK rather than S_FALSE shows that the guard left COM uninitialised when it had no way to
    // close it again.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
  });
}

}  // namespace
}  // namespace orvelline
