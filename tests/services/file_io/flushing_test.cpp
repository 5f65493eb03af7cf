#include "services/files/flushing.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/binding/dll.h"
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

constexpr wchar_t kModule[] = L"flushing_module.dll";

bool IsLoaded() {
  return GetModuleHandleW(kModule) != nullptr;
}

void WaitUntilUnloaded() {
  while (IsLoaded()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

HMODULE LoadFlushingModule() {
  const HMODULE module = LoadLibraryW(BuiltFile(kModule).c_str());
  Require(module != nullptr, "load the flushing module");
  return module;
}

template <class Function>
Function* Export(HMODULE module, const char* name) {
  const FARPROC found = GetProcAddress(module, name);
  Require(found != nullptr, "find an export of the flushing module");
  return ProcAs<Function>(found);
}

// The server end of a pipe holding bytes that nobody has read yet: its flush lasts until the
// client end has read them all.
struct UnreadPipe {
  UnreadPipe() {
    const std::wstring name = L"\\\\.\\pipe\\flushing-" + std::to_wstring(GetCurrentProcessId());
    server.Reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                  4096, 4096, 0, nullptr));
    Require(static_cast<bool>(server), "create a pipe");
    client.Reset(CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    Require(static_cast<bool>(client), "connect to the pipe");
    DWORD written = 0;
    Require(WriteFile(server.Get(), "data", 4, &written, nullptr) && written == 4,
            "write into the pipe");
  }
  void ReadAll() const {
    char data[4];
    DWORD read = 0;
    Require(ReadFile(client.Get(), data, sizeof(data), &read, nullptr) && read == 4,
            "read from the pipe");
  }
  HandleHolder server;
  HandleHolder client;
};

// A host may unload the module as soon as the wait has given up; the flush goes on in its code.
TEST(Flushing, AFlushThatOutlastsItsWaitKeepsTheModuleLoaded) {
  const UnreadPipe pipe;
  const HMODULE module = LoadFlushingModule();
  auto* flush = Export<DWORD(HANDLE, DWORD)>(module, "FlushInModule");
  EXPECT_EQ(flush(pipe.server.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  FreeLibrary(module);
  EXPECT_TRUE(IsLoaded());
  // The flush ends, and with the thread the module goes.
  pipe.ReadAll();
  WaitUntilUnloaded();
}

// The same for a close that is still waiting for its time.
TEST(Flushing, ADelayedCloseKeepsTheModuleLoaded) {
  const HMODULE module = LoadFlushingModule();
  const HandleHolder release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HMODULE pinned = nullptr;
  {
    // The thread's sleep lasts until the test lets it go on.
    const auto sleep =
        PATCH_IMPORT(module, Sleep, [&](DWORD) { WaitForSingleObject(release.Get(), INFINITE); });
    auto* closeLater = Export<int(DWORD, HANDLE)>(module, "CloseLaterInModule");
    EXPECT_EQ(closeLater(0, event), 1);
    FreeLibrary(module);
    EXPECT_TRUE(IsLoaded());
    // Held here too, so that the patch can be taken out of the module again.
    pinned = LoadFlushingModule();
    SetEvent(release.Get());
    // The close comes after the sleep, so the thread has left the patch once it is done.
    EXPECT_TRUE(ClosesWithin(event, std::chrono::seconds(10)));
  }
  FreeLibrary(pinned);
  WaitUntilUnloaded();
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
