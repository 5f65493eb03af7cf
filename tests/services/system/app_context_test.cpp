#include "services/system/app_context.h"

#include <gtest/gtest.h>

#include "tests/support/import_patch.h"

namespace orvelline {
namespace {

TEST(AppContext, KeepsItsHandlesWhenGivenNull) {
  AppContext context;
  EXPECT_STREQ(context.Caption(), L"");
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  SetAppModule(context, ThisProgram(), kernel);
  SetAppModule(context, nullptr, nullptr);
  EXPECT_EQ(context.module, ThisProgram());
  EXPECT_EQ(context.secondModule, kernel);
}

}  // namespace
}  // namespace orvelline
