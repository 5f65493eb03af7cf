// Stacks written out where the heap cannot be trusted: in a crash, in a hung process whose
// threads may hold the heap's lock, and in a heap function's own patch. Nothing here allocates.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace orvelline {

// A line of text built in place and written to a handle whole.
class StackLine {
 public:
  StackLine& operator<<(const char* text);
  StackLine& operator<<(const wchar_t* text);  // as far as it is ASCII
  StackLine& Hex(uintptr_t value);
  StackLine& Decimal(uintptr_t value);
  // Writes the line, with its end, and starts an empty one.
  void WriteTo(HANDLE out);

 private:
  char text[640];
  size_t length = 0;
};

// "#3 comctl32.dll+0x1A2B (PropertySheetW+0x1B)": a code address as its module and offset, which
// llvm-symbolizer --relative-address takes, and the nearest export before it.
void DescribeFrame(StackLine& line, int index, uintptr_t address);

// The return addresses of the calling thread, the caller's own frame first. The count.
size_t CaptureStack(void** frames, size_t capacity);

// Writes one line for each frame, unwinding from `context` (a crash's, or a suspended thread's).
void WriteStack(HANDLE out, CONTEXT context);

// Writes the same for recorded frames.
void WriteFrames(HANDLE out, void* const* frames, size_t count);

// Suspends every other thread of the process and writes each one's stack. The threads stay
// suspended: this is for a process that is about to end.
void WriteEveryThreadsStack(HANDLE out);

// An unhandled-exception filter that writes what the crash was and the crashing thread's stack
// to the standard output, and ends the process with exit code 3.
LONG WINAPI ReportCrashAndEnd(EXCEPTION_POINTERS* crash);

}  // namespace orvelline
