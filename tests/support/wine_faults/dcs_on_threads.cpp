// Threads that each make memory device contexts and delete them again, all at once, with nothing
// of the product in the process.
//
//   dcs_on_threads [THREADS [CONTEXTS]]
//
// Starts THREADS threads together (8 by default); each makes and deletes CONTEXTS memory device
// contexts (20,000 by default) and ends. Under Wine's X11 driver each context is a graphics
// context on the one display connection that the whole process shares, and the connection's
// library hands out the ids of such resources wrongly when threads ask at once (see
// toolchain/x11_ids.c): the process then ends with "_XAllocID: Assertion `ret != inval_id'
// failed". Prints how many contexts were made and ends with 0 when every one was; a context
// that could not be made ends it with 1, a crash with 3 after writing the crashing thread's
// stack.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <thread>
#include <vector>

#include "tests/support/stack_trace.h"

int wmain(int argc, wchar_t** argv) {
  using namespace orvelline;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(ReportCrashAndEnd);
  const int threadCount = argc > 1 ? _wtoi(argv[1]) : 8;
  const int contexts = argc > 2 ? _wtoi(argv[2]) : 20'000;

  std::atomic<int> ready = 0;
  std::atomic<long long> made = 0;
  std::atomic<long long> failed = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&] {
      ++ready;
      while (ready < threadCount) std::this_thread::yield();
      for (int i = 0; i < contexts; ++i) {
        const HDC dc = CreateCompatibleDC(nullptr);
        if (!dc) {
          ++failed;
          continue;
        }
        ++made;
        DeleteDC(dc);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::printf("memory device contexts made: %lld, not made: %lld\n", made.load(), failed.load());
  return failed == 0 ? 0 : 1;
}
