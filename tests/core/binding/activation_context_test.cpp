/*
 * Checks two things about the activation context that a guard object puts in force: that common
 * controls bound in this process come from the side-by-side store, and that the active context
 * changes for the guard's scope and then goes back. Both tests use Windows' own view, a module's
 * file name or QueryActCtxW, as evidence.
 */
#include "core/binding/activation_context.h"

#include <string>

#include <gtest/gtest.h>

#include "core/binding/common_controls.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

std::wstring FileOf(HMODULE module) {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(module, path, MAX_PATH);
  return path;
}

// This program carries the module's manifest, which asks for the common controls of version 6.
// Wine keeps them in a side-by-side folder of their own, but reports version 5.82 from there too.
TEST(ActivationContext, BindsWhatTheModuleLoadsToItsOwnAssemblies) {
  // A comctl32.dll already loaded here would leave it unclear whether the binding below or an
  // earlier load chose the copy, so the test stops.
  ASSERT_EQ(GetModuleHandleW(L"comctl32.dll"), nullptr);
  const HMODULE controls = cComCtl32Dll::getStatic().getModule();
  ASSERT_NE(controls, nullptr);
  EXPECT_NE(FileOf(controls).find(L"\\winsxs\\"), std::wstring::npos) << ToUtf8(FileOf(controls));
  EXPECT_NE(FileOf(controls).find(L"common-controls"), std::wstring::npos);
}

TEST(ActivationContext, IsTheContextOfThisModule) {
  EXPECT_EQ(ModuleActivation::Module(), GetModuleHandleW(nullptr));
  ACTIVATION_CONTEXT_BASIC_INFORMATION outside{};
  // Without the no-addref flag this query hands out a counted reference, so a non-null handle has
  // to be released.
  QueryActCtxW(QUERY_ACTCTX_FLAG_USE_ACTIVE_ACTCTX, nullptr, nullptr,
               ActivationContextBasicInformation, &outside, sizeof outside, nullptr);
  {
    const ModuleActivation activation;
    ACTIVATION_CONTEXT_BASIC_INFORMATION inside{};
    ASSERT_TRUE(QueryActCtxW(QUERY_ACTCTX_FLAG_USE_ACTIVE_ACTCTX, nullptr, nullptr,
                             ActivationContextBasicInformation, &inside, sizeof inside, nullptr));
    EXPECT_NE(inside.hActCtx, outside.hActCtx);
    if (inside.hActCtx) ReleaseActCtx(inside.hActCtx);
  }
  ACTIVATION_CONTEXT_BASIC_INFORMATION after{};
  QueryActCtxW(QUERY_ACTCTX_FLAG_USE_ACTIVE_ACTCTX, nullptr, nullptr,
               ActivationContextBasicInformation, &after, sizeof after, nullptr);
  EXPECT_EQ(after.hActCtx, outside.hActCtx);
  // The outer reference is kept until after the comparison, so its handle value cannot have been
  // reused for another context.
  if (outside.hActCtx) ReleaseActCtx(outside.hActCtx);
  if (after.hActCtx) ReleaseActCtx(after.hActCtx);
}

}  // namespace
}  // namespace orvelline
