// Threads that each open a modeless property sheet and close it again, all at once, with
// nothing of the product in the process and the heap watched.
//
//   sheets_on_threads [--contexts-first] [THREADS [ROUNDS]]
//
// Each round starts THREADS new threads together; each opens and closes a sheet with one empty
// page and ends. The sheet is each thread's first window, which takes the thread's input context
// into use. With --contexts-first each thread first takes its input context into use alone (see
// input_context.h), and waits for the others before it opens its sheet.
//
// Writes each block that the heap did not know as live when it was freed or reallocated, with
// the stacks of both calls, and ends with the number of such blocks as its exit code. A run that
// has not ended within 40 seconds writes the stack of each thread and ends with 255; a crash
// writes the crashing thread's stack and ends with 3.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <thread>
#include <vector>

#include "tests/support/empty_page.h"
#include "tests/support/free_watch.h"
#include "tests/support/input_context.h"
#include "tests/support/stack_trace.h"

namespace orvelline {
namespace {

struct Options {
  bool contextsFirst = false;
  int threads = 8;
  int rounds = 50;
};

// A sheet without a window manager takes a second to show, and the fault needs no showing.
int CALLBACK KeepHidden(HWND, UINT message, LPARAM template_) {
  if (message == PSCB_PRECREATE) reinterpret_cast<DLGTEMPLATE*>(template_)->style &= ~WS_VISIBLE;
  return 0;
}

void OpenAndCloseSheet() {
  std::vector<DWORD> pageTemplate;
  HPROPSHEETPAGE pages[] = {CreateEmptyPage(pageTemplate, CreatePropertySheetPageW)};
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_MODELESS | PSH_USECALLBACK;
  header.pszCaption = L"Properties";
  header.nPages = 1;
  header.phpage = pages;
  header.pfnCallback = KeepHidden;
  const auto sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  DestroyWindow(sheet);
}

void RunRound(const Options& options) {
  std::atomic<int> ready = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < options.threads; ++t) {
    threads.emplace_back([&] {
      if (options.contextsFirst) TakeInputContextAlone();
      ++ready;
      while (ready < options.threads) std::this_thread::yield();
      OpenAndCloseSheet();
    });
  }
  for (std::thread& thread : threads) thread.join();
}

Options Read(int argc, wchar_t** argv) {
  Options options;
  int number = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--contexts-first") == 0) {
      options.contextsFirst = true;
    } else {
      (number++ == 0 ? options.threads : options.rounds) = _wtoi(argv[i]);
    }
  }
  return options;
}

DWORD WINAPI EndWhenStuck(void*) {
  Sleep(40'000);
  const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  StackLine line;
  (line << "still running after 40 s; its threads:").WriteTo(out);
  WriteEveryThreadsStack(out);
  TerminateProcess(GetCurrentProcess(), 255);
  return 0;
}

}  // namespace
}  // namespace orvelline

int wmain(int argc, wchar_t** argv) {
  using namespace orvelline;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(ReportCrashAndEnd);
  const Options options = Read(argc, argv);
  const FreeWatch watch;
  CloseHandle(CreateThread(nullptr, 0, EndWhenStuck, nullptr, 0, nullptr));
  for (int round = 0; round < options.rounds; ++round) RunRound(options);
  std::printf("blocks not live when freed or reallocated: %zu\n", watch.Refused());
  return static_cast<int>(watch.Refused());
}
