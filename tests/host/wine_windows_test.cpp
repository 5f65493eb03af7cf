// What Wine 10's server does wrong when a walk over the top-level windows steps from a window that
// another thread is destroying, shown by a program with nothing of the module in it (see
// wine_faults/walk_while_destroying.cpp for the fault), and that the way round it which the tests
// of such walks take is enough.
#include <windows.h>

#include <string>

#include <gmock/gmock.h>

#include "tests/support/program_run.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using testing::HasSubstr;

// Without the way round, a walk beside 1,000 windows that come and go made Wine 10's server loop
// for ever in each of the runs tried, and with it every program of the prefix. This test would
// then hang the other tests too; the run's limit ends it.
TEST(WineWindows, AWalkOnADesktopOfItsOwnIsNotHeldUpByWindowsThatGoElsewhere) {
  const ProgramRun run =
      RunProgram(L'"' + BuiltFile(L"walk_while_destroying.exe") + L"\" --walk-on-own-desktop 1000",
                 {}, 50'000);
  ASSERT_TRUE(run.ended) << run.output;
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_THAT(run.output, HasSubstr("windows made and destroyed: 1000")) << run.output;
  EXPECT_THAT(run.output, HasSubstr("of them onto those windows: 0\r\n")) << run.output;
}

}  // namespace
}  // namespace orvelline
