#include "services/process/access_tokens.h"

#include <gtest/gtest.h>

#include "core/memory/owned.h"
#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

TOKEN_TYPE TypeOf(HANDLE token) {
  TOKEN_TYPE type{};
  DWORD size = 0;
  GetTokenInformation(token, TokenType, &type, sizeof type, &size);
  return type;
}

TEST(AccessTokens, TheProcessTokenHasAnElevationType) {
  const int type = GetTokenElevationType();
  EXPECT_GE(type, TokenElevationTypeDefault);
  EXPECT_LE(type, TokenElevationTypeLimited);
  EXPECT_EQ(IsLimitedToken(), type == TokenElevationTypeLimited);
  EXPECT_TRUE(IsVistaOrLater());
}

TEST(AccessTokens, BeforeVistaThereIsNoElevation) {
  const auto version = PATCH_IMPORT(ThisProgram(), GetVersionExA, [](OSVERSIONINFOA* info) {
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
  });
  EXPECT_FALSE(QueryVistaOrLater());
  EXPECT_EQ(GetTokenElevationType(), kNoElevationType);
  EXPECT_FALSE(IsLimitedToken());
}

TEST(AccessTokens, TheLimitedTestKeepsItsTypeUntilAskedAgain) {
  TOKEN_ELEVATION_TYPE reported = TokenElevationTypeLimited;
  const auto information =
      PATCH_EXPORT(ThisProgram(), GetTokenInformation,
                   [&](HANDLE, TOKEN_INFORMATION_CLASS kind, void* out, DWORD size, DWORD* needed) {
                     if (kind != TokenElevationType || size < sizeof reported) return FALSE;
                     *static_cast<TOKEN_ELEVATION_TYPE*>(out) = reported;
                     *needed = sizeof reported;
                     return TRUE;
                   });
  EXPECT_TRUE(IsLimitedToken());
  reported = TokenElevationTypeFull;
  EXPECT_TRUE(IsLimitedToken());
  EXPECT_FALSE(IsLimitedToken(true));
  EXPECT_EQ(GetTokenElevationType(), TokenElevationTypeFull);
}

TEST(AccessTokens, AThreadThatImpersonatesNobodyHasNoTokenToTake) {
  EXPECT_EQ(GetThreadImpersonationToken(), nullptr);
}

// The token is opened on a worker thread, which impersonates nobody: a real handle names the
// caller's thread there, the pseudo-handle the worker's own.
TEST(AccessTokens, AThreadsTokenIsOpenedFromAThreadThatImpersonatesNobody) {
  HANDLE ownThread = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                              &ownThread, 0, FALSE, DUPLICATE_SAME_ACCESS));
  const HandleHolder thread(ownThread);
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  HANDLE opened = nullptr;
  const bool openedOwn = OpenThreadTokenOnThread(thread.Get(), TOKEN_QUERY, true, &opened);
  const HandleHolder token(opened);
  HANDLE none = nullptr;
  SetLastError(ERROR_SUCCESS);
  const bool openedWorkers = OpenThreadTokenOnThread(GetCurrentThread(), TOKEN_QUERY, true, &none);
  const DWORD error = GetLastError();
  RevertToSelf();

  ASSERT_TRUE(openedOwn);
  EXPECT_EQ(TypeOf(token.Get()), TokenImpersonation);
  EXPECT_FALSE(openedWorkers);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NO_TOKEN));
}

TEST(AccessTokens, AnImpersonatingThreadGetsACopyOfItsToken) {
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  const HandleHolder token(GetThreadImpersonationToken());
  RevertToSelf();
  ASSERT_TRUE(token);
  EXPECT_EQ(TypeOf(token.Get()), TokenImpersonation);
}

TEST(AccessTokens, APipeClientsTokenIsTakenAndTheThreadRevertsAfterwards) {
  const wchar_t name[] = L"\\\\.\\pipe\\orvelline-token-test";
  const HandleHolder server(
      CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr));
  ASSERT_TRUE(server);
  const HandleHolder client(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, SECURITY_IMPERSONATION, nullptr));
  ASSERT_TRUE(client);
  DWORD count = 0;
  ASSERT_TRUE(WriteFile(client.Get(), "x", 1, &count, nullptr));
  char byte = 0;
  ASSERT_TRUE(ReadFile(server.Get(), &byte, 1, &count, nullptr));

  const HandleHolder token(GetPipeClientToken(server.Get()));
  ASSERT_TRUE(token);
  EXPECT_EQ(TypeOf(token.Get()), TokenImpersonation);
  HANDLE still = nullptr;
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &still));
}

}  // namespace
}  // namespace orvelline
