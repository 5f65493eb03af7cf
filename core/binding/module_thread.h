// Threads that keep the module holding their code loaded for as long as they run.
//
// A host unloads this module once it reports that it may go, and a thread that is still running
// then would return into unmapped code. A thread that outlives the call that started it is
// therefore started here.
#pragma once

#include <windows.h>

#include "core/memory/owned.h"

namespace orvelline {
namespace module_thread {

// Takes a reference to the module and starts `trampoline` on a new thread; gives the reference
// back when the thread cannot start. Null, with the last error, on failure.
HandleHolder Start(LPTHREAD_START_ROUTINE trampoline, void* argument);

// Ends the calling thread and gives back its reference to the module in one step, so that no
// code of the module runs after it.
[[noreturn]] void Exit(DWORD exitCode);

template <LPTHREAD_START_ROUTINE routine>
DWORD WINAPI Run(void* argument) {
  Exit(routine(argument));
}

}  // namespace module_thread

// Runs `routine(argument)` on a new thread that holds the module loaded until the thread has
// ended; the thread's exit code is the routine's result. The thread's handle, or null, with the
// last error, when the module cannot be held or no thread can start; the routine has then not run.
template <LPTHREAD_START_ROUTINE routine>
HandleHolder StartModuleThread(void* argument) {
  return module_thread::Start(module_thread::Run<routine>, argument);
}

}  // namespace orvelline
