// The test harness's own promise: a test that hangs or crashes ends its process, and says where
// each thread stood; a test that is slow but still going is left to finish.
#include <windows.h>

#include <iterator>
#include <regex>
#include <string>

#include <gmock/gmock.h>

#include "tests/support/program_run.h"
#include "tests/support/progress.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using testing::HasSubstr;

// How many times `pattern` is found in `text`.
ptrdiff_t Count(const std::string& text, const char* pattern) {
  const std::regex expression(pattern);
  return std::distance(std::sregex_iterator(text.begin(), text.end(), expression),
                       std::sregex_iterator());
}

ProgramRun RunFault(const std::wstring& test) {
  return RunProgram(L'"' + BuiltFile(L"harness_faults.exe") + L"\" --gtest_filter=Faults." + test,
                    {{L"ORVELLINE_HANG_LIMIT", L"2"}}, 60'000);
}

TEST(Harness, EndsAHungTestWithTheStackOfEachThread) {
  const ProgramRun run = RunFault(L"Hang");
  ASSERT_TRUE(run.ended) << run.output;
  EXPECT_EQ(run.exitCode, 4u);
  EXPECT_THAT(run.output, HasSubstr("Faults.Hang has shown no progress for 2 s; its threads:"));
  // At least the test's thread and the one beside it, each with its frames down to the
  // program's own code.
  EXPECT_GE(Count(run.output, "\nthread [0-9]+:\n  #0 "), 2) << run.output;
  EXPECT_GE(Count(run.output, "  #[0-9]+ exe\\+0x[0-9A-F]+\n"), 2) << run.output;
}

// The watch keeps its own time, so it ends a test even while the tick count stands still.
TEST(Harness, EndsAHungTestWhileTheTickCountStandsStill) {
  const ProgramRun run = RunFault(L"HangWhileTheTickCountStandsStill");
  ASSERT_TRUE(run.ended) << run.output;
  EXPECT_EQ(run.exitCode, 4u);
  EXPECT_THAT(run.output,
              HasSubstr("Faults.HangWhileTheTickCountStandsStill has shown no progress for 2 s"));
}

TEST(Harness, LetsATestThatSaysItIsStillGoingRunPastTheLimit) {
  const ProgramRun run = RunFault(L"SlowButGoing");
  ASSERT_TRUE(run.ended) << run.output;
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_THAT(run.output, HasSubstr("[  PASSED  ] 1 test."));
}

// A sign given between the watch's reads of the clock and of the sign comes after the clock.
TEST(Harness, CountsTheMinuteFromTheLastSignOfProgress) {
  EXPECT_FALSE(PastLimit(1'001, 1'000, 60'000));
  EXPECT_FALSE(PastLimit(1'000, 61'000, 60'000));
  EXPECT_TRUE(PastLimit(1'000, 61'001, 60'000));
}

TEST(Harness, SaysWhereACrashHappenedAndTheStackThatLedThere) {
  const ProgramRun run = RunFault(L"Crash");
  ASSERT_TRUE(run.ended) << run.output;
  EXPECT_EQ(run.exitCode, 3u);
  // The write through null is in the program's own code, called from its own code.
  EXPECT_EQ(Count(run.output,
                  "crashed with 0xC0000005, on thread [0-9]+:\n"
                  "  #0 exe\\+0x[0-9A-F]+\n  #1 exe\\+0x[0-9A-F]+\n"),
            1)
      << run.output;
}

}  // namespace
}  // namespace orvelline
