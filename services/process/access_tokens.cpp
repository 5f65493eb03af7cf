#include "services/process/access_tokens.h"

#include <atomic>

#include "core/binding/dll.h"
#include "core/memory/owned.h"

namespace orvelline {
namespace {

using OpenProcessTokenFn = BOOL WINAPI(HANDLE, DWORD, HANDLE*);
using GetTokenInformationFn = BOOL WINAPI(HANDLE, TOKEN_INFORMATION_CLASS, void*, DWORD, DWORD*);

constexpr int kLimitedElevation = TokenElevationTypeLimited;

// The last elevation type asked; filled on first use.
std::atomic<int> g_elevationType{0};

}  // namespace

bool QueryVistaOrLater() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&version)) return false;
#pragma clang diagnostic pop
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 6;
}

bool IsVistaOrLater() {
  static const bool vistaOrLater = QueryVistaOrLater();
  return vistaOrLater;
}

int GetTokenElevationType() {
  if (!IsVistaOrLater()) return kNoElevationType;
  CDll advapi(SearchOrder::kStandard, "advapi32.dll", "OpenProcessToken", Report::kSilent);
  if (advapi.getLastError() != CDll::kBound) return kNoElevationType;
  HANDLE opened = nullptr;
  if (!ProcAs<OpenProcessTokenFn>(advapi.getProc())(GetCurrentProcess(), TOKEN_READ, &opened)) {
    return kNoElevationType;
  }
  const HandleHolder token(opened);
  if (!advapi.GetProcAddress("GetTokenInformation", Report::kSilent)) return kNoElevationType;
  TOKEN_ELEVATION_TYPE type{};
  DWORD size = 0;
  if (!ProcAs<GetTokenInformationFn>(advapi.getProc())(token.Get(), TokenElevationType, &type,
                                                       sizeof type, &size)) {
    return kNoElevationType;
  }
  return static_cast<int>(type);
}

bool IsLimitedToken(bool fetchAgain) {
  static const bool firstFetch = [] {
    g_elevationType.store(GetTokenElevationType());
    return true;
  }();
  (void)firstFetch;
  if (fetchAgain) g_elevationType.store(GetTokenElevationType());
  return g_elevationType.load() == kLimitedElevation;
}

DWORD WINAPI OpenThreadTokenThread(void* parameter) {
  auto* request = static_cast<ThreadTokenRequest*>(parameter);
  request->result = OpenThreadToken(request->thread, request->desiredAccess,
                                    request->openAsSelf != 0, request->token)
                        ? 1
                        : 0;
  if (!request->result) request->error = GetLastError();
  return 0;
}

bool OpenThreadTokenOnThread(HANDLE thread, DWORD desiredAccess, bool openAsSelf, HANDLE* token,
                             void* first, void* second) {
  ThreadTokenRequest request{thread, desiredAccess, openAsSelf ? 1u : 0u, token, 0, 0,
                             first,  second};
  const HandleHolder worker(CreateThread(nullptr, 0, OpenThreadTokenThread, &request, 0, nullptr));
  if (!worker || WaitForSingleObject(worker.Get(), INFINITE) != WAIT_OBJECT_0) return false;
  if (request.result == 1) return true;
  SetLastError(request.error);
  return false;
}

HANDLE GetThreadImpersonationToken(void* first, void* second) {
  HANDLE ownThread = nullptr;
  // Not inheritable: a program started meanwhile on another thread has no use for it.
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &ownThread, 0,
                       FALSE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  const HandleHolder thread(ownThread);
  HANDLE opened = nullptr;
  if (!OpenThreadTokenOnThread(thread.Get(), TOKEN_QUERY | TOKEN_DUPLICATE, true, &opened, first,
                               second)) {
    return nullptr;
  }
  const HandleHolder token(opened);
  HANDLE duplicate = nullptr;
  if (!DuplicateTokenEx(token.Get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation,
                        TokenImpersonation, &duplicate)) {
    return nullptr;
  }
  return duplicate;
}

HANDLE GetPipeClientToken(HANDLE pipe) {
  if (!ImpersonateNamedPipeClient(pipe)) return nullptr;
  HandleHolder token(GetThreadImpersonationToken());
  if (!RevertToSelf()) return nullptr;
  return token.Detach();
}

}  // namespace orvelline
