// What Wine 8 does wrong when threads open property sheets at once, shown by a program with
// nothing of the module in it (see input_context.h for the fault), and that the way round it
// which the threads tests take is enough.
#include <windows.h>

#include <string>

#include <gmock/gmock.h>

#include "tests/support/program_run.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using testing::HasSubstr;
using testing::Not;

// Eight threads, each opening and closing a sheet on each of 15 rounds, each thread's input
// context taken into use alone first. Taken all at once, as each thread's first window takes it,
// the same work damages Wine 8's heap in most runs: the program then shows the block that the X11
// driver's ImeSelect reallocated after another thread had freed it, or crashes, or is stuck on
// the heap's lock.
TEST(WineHeap, StaysWholeWhenEachThreadTakesItsInputContextAlone) {
  // Wine's heap checks keep each freed block free for a while, so that a second free of it is
  // certain to be seen.
  const ProgramRun run =
      RunProgram(L'"' + BuiltFile(L"sheets_on_threads.exe") + L"\" --contexts-first 8 15",
                 {{L"WINEDEBUG", L"warn+heap"}}, 50'000);
  ASSERT_TRUE(run.ended) << run.output;
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_THAT(run.output, Not(HasSubstr("warn:heap"))) << run.output;
}

}  // namespace
}  // namespace orvelline
