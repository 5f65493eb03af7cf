#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/loaded_module.h"
#include "tests/support/message_boxes.h"
#include "tests/support/progress.h"
#include "tests/support/scratch.h"
#include "tests/support/stack_trace.h"

namespace orvelline {
namespace {

// Dismisses every message box that a test did not expect, and fails that test.
class StrayBoxListener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { boxes.emplace(); }

  void OnTestEnd(const testing::TestInfo&) override {
    for (const ShownBox& box : boxes->Shown()) {
      ADD_FAILURE() << "unexpected message box: " << testing::PrintToString(box.text);
    }
    boxes.reset();
  }

  std::optional<MessageBoxes> boxes;
};

// Ends a test that has shown no progress for a minute, after writing the stack of every thread,
// so that a hung test says where it stood instead of waiting for the run's own limit. The minute
// runs from the test's start, or from the last time that the test said it was still going (see
// progress.h). The harness's own test shortens it with ORVELLINE_HANG_LIMIT, in seconds.
// When it is Wine's server that hangs, only the first line comes out: listing the threads and
// ending the process both wait for the server, and the run's own limit ends the test.
class HangWatch : public testing::EmptyTestEventListener {
 public:
  HangWatch() {
    char seconds[16] = "";
    if (GetEnvironmentVariableA("ORVELLINE_HANG_LIMIT", seconds, sizeof seconds) - 1 <
        sizeof seconds - 1) {
      limit = std::strtoull(seconds, nullptr, 10) * 1000;
    }
    const HANDLE thread = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
    if (thread) CloseHandle(thread);
  }

 private:
  void OnTestStart(const testing::TestInfo& test) override {
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    AcquireSRWLockExclusive(&lock);
    name.copy(running, sizeof running - 1);
    running[std::min(name.size(), sizeof running - 1)] = 0;
    StillGoing();
    watching = true;
    ReleaseSRWLockExclusive(&lock);
  }

  void OnTestEnd(const testing::TestInfo&) override {
    AcquireSRWLockExclusive(&lock);
    watching = false;
    ReleaseSRWLockExclusive(&lock);
  }

  static DWORD WINAPI Watch(void* self) {
    auto* watch = static_cast<HangWatch*>(self);
    for (;;) {
      Sleep(1000);
      AcquireSRWLockShared(&watch->lock);
      // The sign before the clock, so that the clock can never be behind it.
      const ULONGLONG sign = LastSignOfProgress();
      const bool late = watch->watching && PastLimit(sign, SteadyMilliseconds(), watch->limit);
      ReleaseSRWLockShared(&watch->lock);
      if (late) watch->EndTheProcess();
    }
  }

  void EndTheProcess() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    StackLine line;
    (line << running << " has shown no progress for ").Decimal(limit / 1000) << " s; its threads:";
    line.WriteTo(out);
    WriteEveryThreadsStack(out);
    TerminateProcess(GetCurrentProcess(), 4);
  }

  ULONGLONG limit = 60'000;
  SRWLOCK lock = SRWLOCK_INIT;
  bool watching = false;
  char running[256] = "";
};

}  // namespace
}  // namespace orvelline

int main(int argc, char** argv) {
  using namespace orvelline;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(ReportCrashAndEnd);
  testing::InitGoogleTest(&argc, argv);
  constexpr std::string_view kModuleOption = "--module=";
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with(kModuleOption)) {
      LoadedModule::Select(FromUtf8(argv[i] + kModuleOption.size()));
    }
  }
  testing::UnitTest::GetInstance()->listeners().Append(new StrayBoxListener);
  testing::UnitTest::GetInstance()->listeners().Append(new HangWatch);
  return RUN_ALL_TESTS();
}
