// What the X client library does wrong when threads of one Wine process make device contexts at
// once, shown by a program with nothing of the module in it (see toolchain/x11_ids.c for the
// fault), and that the mend which the tests run with is enough.
#include <windows.h>

#include <string>

#include <gmock/gmock.h>

#include "tests/support/program_run.h"
#include "tests/support/progress.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using testing::HasSubstr;

// Each run has eight threads make 25,000 memory device contexts each, some 800,000 requests on
// the process's shared display connection, over which it resynchronises its request numbers
// about thirteen times. Without the mend, six of ten such runs on x64 ended in the library's
// assertion.
TEST(WineDisplay, LetsEightThreadsMakeDeviceContextsAtOnce) {
  for (int i = 0; i < 3; ++i) {
    const ProgramRun run =
        RunProgram(L'"' + BuiltFile(L"dcs_on_threads.exe") + L"\" 8 25000", {}, 50'000);
    ASSERT_TRUE(run.ended) << run.output;
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_THAT(run.output, HasSubstr("memory device contexts made: 200000, not made: 0"))
        << run.output;
    StillGoing();
  }
}

}  // namespace
}  // namespace orvelline
