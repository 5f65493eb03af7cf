// What the X client library does wrong when threads of one Wine process make device contexts at
// once, shown by a program with nothing of the module in it (see toolchain/x11_ids.c for the
// fault), and that the mend which the tests run with is enough.
#include <windows.h>

#include <string>

#include <gmock/gmock.h>

#include "tests/support/program_run.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using testing::HasSubstr;

// Eight threads making 40,000 memory device contexts each send some 1.3 million requests over
// the process's shared display connection, which resynchronises its request numbers about
// twenty times on the way. Without the mend, eight of ten runs on x64 ended in the library's
// assertion.
TEST(WineDisplay, LetsEightThreadsMakeDeviceContextsAtOnce) {
  const ProgramRun run =
      RunProgram(L'"' + BuiltFile(L"dcs_on_threads.exe") + L"\" 8 40000", {}, 50'000);
  ASSERT_TRUE(run.ended) << run.output;
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_THAT(run.output, HasSubstr("memory device contexts made: 320000, not made: 0"))
      << run.output;
}

}  // namespace
}  // namespace orvelline
