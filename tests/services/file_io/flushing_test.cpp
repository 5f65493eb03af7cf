#include "services/files/flushing.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/memory/owned.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

HandleHolder OpenForWriting(const std::wstring& path, DWORD share = FILE_SHARE_READ) {
  HandleHolder file(
      CreateFileW(path.c_str(), GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, 0, nullptr));
  Require(static_cast<bool>(file), "open the test file");
  return file;
}

bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != FALSE;
}

bool ClosesWithin(HANDLE handle, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (IsOpen(handle)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(Flushing, FlushesOnAThreadWithinTheTimeOut) {
  const ScratchFolder scratch;
  const HandleHolder file = OpenForWriting(scratch.Path(L"f"));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file.Get(), "data", 4, &written, nullptr));
  EXPECT_EQ(FlushFileWithTimeout(file.Get(), 5000), 1u);
  EXPECT_EQ(FlushFileWithTimeout(INVALID_HANDLE_VALUE, 5000), 0u);
}

TEST(Flushing, GivesUpWaitingForASlowFlush) {
  const ScratchFolder scratch;
  const HandleHolder file = OpenForWriting(scratch.Path(L"f"));
  const HandleHolder release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<bool> finished = false;
  const auto patch = PATCH_IMPORT(ThisProgram(), FlushFileBuffers, [&](HANDLE handle) {
    WaitForSingleObject(release.Get(), INFINITE);
    const BOOL flushed = REAL(FlushFileBuffers)(handle);
    finished = true;
    return flushed;
  });
  EXPECT_EQ(FlushFileWithTimeout(file.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(FlushFileWithTimeout(file.Get(), 50), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(release.Get());
  // Both flushing threads still use the file and the patch: let them end first.
  while (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(Flushing, ReportsAThreadThatCouldNotStart) {
  const auto patch =
      PATCH_IMPORT(ThisProgram(), CreateThread,
                   [](SECURITY_ATTRIBUTES*, SIZE_T, LPTHREAD_START_ROUTINE, void*, DWORD,
                      DWORD*) -> HANDLE { return FailWith(ERROR_NOT_ENOUGH_MEMORY, HANDLE{}); });
  EXPECT_EQ(FlushFileWithTimeout(GetCurrentProcess(), 1000), 0xFFFFFFFFu);

  // The delayed close then happens in the calling thread.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(CloseHandleDelayed(0, event), 1);
  EXPECT_FALSE(IsOpen(event));
}

TEST(Flushing, FlushesAFileByName) {
  const ScratchFolder scratch;
  const std::wstring path = scratch.File(L"f", "content");
  EXPECT_EQ(FlushFileByName(path.c_str()), 1);
  EXPECT_EQ(FlushFileByName(scratch.Path(L"missing").c_str()), 0);
  {
    const HandleHolder holder = OpenForWriting(path, FILE_SHARE_READ);
    EXPECT_EQ(FlushFileByName(path.c_str()), 0);
  }
  const auto patch = PATCH_IMPORT(ThisProgram(), FlushFileBuffers,
                                  [](HANDLE) { return FailWith(ERROR_WRITE_FAULT, FALSE); });
  EXPECT_EQ(FlushFileByName(path.c_str()), 0);
}

TEST(Flushing, ClosesAHandleAfterADelay) {
  HANDLE soon = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(CloseHandleDelayed(0, soon), 1);
  EXPECT_TRUE(ClosesWithin(soon, std::chrono::seconds(2)));

  HANDLE later = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CloseHandleDelayed(300, later), 1);
  EXPECT_TRUE(IsOpen(later));
  EXPECT_TRUE(ClosesWithin(later, std::chrono::seconds(3)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));

  EXPECT_EQ(DelayedCloseThread(nullptr), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace orvelline
