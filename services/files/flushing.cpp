#include "services/files/flushing.h"

#include <memory>
#include <new>

#include "core/binding/module_thread.h"
#include "core/memory/owned.h"
#include "services/files/long_path.h"

namespace orvelline {

DWORD WINAPI FlushFile(void* file) {
  return FlushFileBuffers(static_cast<HANDLE>(file));
}

DWORD FlushFileWithTimeout(HANDLE file, DWORD timeoutMs) {
  // The flush may outlast the wait, and the module with it.
  const HandleHolder thread = StartModuleThread<FlushFile>(file);
  if (!thread) return 0xFFFFFFFF;
  const DWORD waited = WaitForSingleObject(thread.Get(), timeoutMs);
  if (waited != WAIT_OBJECT_0) return waited;
  DWORD exitCode = 0;
  GetExitCodeThread(thread.Get(), &exitCode);
  return exitCode;
}

int FlushFileByName(const wchar_t* path) {
  const HandleHolder file(CreateFileLong(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!file) return 0;
  return FlushFileBuffers(file.Get()) ? 1 : 0;
}

int CloseHandleDelayed(DWORD delayMs, HANDLE handle) {
  auto* record = new (std::nothrow) DelayedClose{delayMs, handle};
  if (!record) return 0;
  const HandleHolder thread = StartModuleThread<DelayedCloseThread>(record);
  if (!thread) DelayedCloseThread(record);
  return 1;
}

DWORD WINAPI DelayedCloseThread(void* record) {
  if (!record) return 0xFFFFFFFF;
  const std::unique_ptr<DelayedClose> owned(static_cast<DelayedClose*>(record));
  Sleep(owned->delayMs);
  CloseHandle(owned->handle);
  return 0;
}

}  // namespace orvelline
