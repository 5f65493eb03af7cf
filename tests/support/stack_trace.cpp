#include "tests/support/stack_trace.h"

#include <winternl.h>

#include <cstdio>
#include <cstring>

namespace orvelline {
namespace {

constexpr size_t kMostFrames = 64;

// The image that holds `address`, from the memory manager rather than the loader, whose lock a
// stuck thread may hold.
HMODULE ImageAt(uintptr_t address) {
  MEMORY_BASIC_INFORMATION region{};
  if (!VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region)) {
    return nullptr;
  }
  if (region.Type != MEM_IMAGE) return nullptr;
  return static_cast<HMODULE>(region.AllocationBase);
}

const IMAGE_NT_HEADERS* HeadersOf(HMODULE image) {
  const auto* base = reinterpret_cast<const char*>(image);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return headers->Signature == IMAGE_NT_SIGNATURE ? headers : nullptr;
}

const IMAGE_EXPORT_DIRECTORY* ExportsOf(HMODULE image) {
  const IMAGE_NT_HEADERS* headers = HeadersOf(image);
  if (!headers) return nullptr;
  const auto& entry = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (!entry.VirtualAddress || !entry.Size) return nullptr;
  return reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(reinterpret_cast<const char*>(image) +
                                                         entry.VirtualAddress);
}

// The name of an image: a DLL's own, from its exports; the program's is "exe".
const char* NameOf(HMODULE image) {
  if (image == GetModuleHandleW(nullptr)) return "exe";
  const IMAGE_EXPORT_DIRECTORY* exports = ExportsOf(image);
  if (!exports || !exports->Name) return "?";
  return reinterpret_cast<const char*>(image) + exports->Name;
}

// The export that starts nearest before `offset`, and its start; null when none does.
const char* NearestExport(HMODULE image, uintptr_t offset, uintptr_t* start) {
  const IMAGE_EXPORT_DIRECTORY* exports = ExportsOf(image);
  if (!exports) return nullptr;
  const auto* base = reinterpret_cast<const char*>(image);
  const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
  const char* best = nullptr;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    const DWORD rva = functions[ordinals[i]];
    if (rva <= offset && (!best || rva > *start)) {
      best = base + names[i];
      *start = rva;
    }
  }
  return best;
}

#if defined(_M_X64) || defined(__x86_64__)
uintptr_t& ProgramCounter(CONTEXT& context) {
  return reinterpret_cast<uintptr_t&>(context.Rip);
}
uintptr_t& StackPointer(CONTEXT& context) {
  return reinterpret_cast<uintptr_t&>(context.Rsp);
}
// A leaf function keeps no unwind record: its return address is on top of the stack.
void ReturnFromLeaf(CONTEXT& context) {
  context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
  context.Rsp += sizeof(DWORD64);
}
#else
uintptr_t& ProgramCounter(CONTEXT& context) {
  return reinterpret_cast<uintptr_t&>(context.Pc);
}
uintptr_t& StackPointer(CONTEXT& context) {
  return reinterpret_cast<uintptr_t&>(context.Sp);
}
// A leaf function keeps its return address in the link register.
void ReturnFromLeaf(CONTEXT& context) {
  context.Pc = context.Lr;
}
#endif

// The number of bytes of code that an unwind record covers.
#if defined(_M_X64) || defined(__x86_64__)
DWORD CoveredBytes(HMODULE, const RUNTIME_FUNCTION& function) {
  return function.EndAddress - function.BeginAddress;
}
#else
DWORD CoveredBytes(HMODULE image, const RUNTIME_FUNCTION& function) {
  // A packed record holds the length itself; a full one in the first word of its data.
  if (function.UnwindData & 3) return ((function.UnwindData >> 2) & 0x7FF) * 4;
  const auto* data =
      reinterpret_cast<const DWORD*>(reinterpret_cast<const char*>(image) + function.UnwindData);
  return (*data & 0x3FFFF) * 4;
}
#endif

// The unwind record of the function that holds `pc`, read from its image's own table. Wine's
// RtlLookupFunctionEntry walks the loader's list of modules with no lock, and crashes when
// another thread loads or unloads a module meanwhile; the memory manager knows the image too.
RUNTIME_FUNCTION* FunctionAt(uintptr_t pc, uintptr_t* base) {
  const HMODULE image = ImageAt(pc);
  const IMAGE_NT_HEADERS* headers = image ? HeadersOf(image) : nullptr;
  if (!headers) return nullptr;
  const auto& entry = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXCEPTION];
  if (!entry.VirtualAddress || !entry.Size) return nullptr;
  auto* functions =
      reinterpret_cast<RUNTIME_FUNCTION*>(reinterpret_cast<char*>(image) + entry.VirtualAddress);
  const auto offset = static_cast<DWORD>(pc - reinterpret_cast<uintptr_t>(image));
  // The table is sorted by start: the last record that starts at or before the offset.
  size_t low = 0;
  size_t high = entry.Size / sizeof(RUNTIME_FUNCTION);
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (functions[middle].BeginAddress <= offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == 0) return nullptr;
  RUNTIME_FUNCTION& function = functions[low - 1];
  if (offset - function.BeginAddress >= CoveredBytes(image, function)) return nullptr;
  *base = reinterpret_cast<uintptr_t>(image);
  return &function;
}

// Unwinds `context` by one frame; false where the stack ends or cannot be followed. Only the
// innermost frame may be a leaf function, which keeps no unwind record.
bool UnwindFrame(CONTEXT& context, bool innermost) {
  const uintptr_t pc = ProgramCounter(context);
  const uintptr_t sp = StackPointer(context);
  uintptr_t base = 0;
  RUNTIME_FUNCTION* function = FunctionAt(pc, &base);
  if (function) {
    void* handlerData = nullptr;
    ULONG_PTR frame = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, pc, function, &context, &handlerData, &frame,
                     nullptr);
  } else if (innermost && ImageAt(pc)) {
    ReturnFromLeaf(context);
  } else {
    return false;
  }
  // A frame that does not move up the stack would repeat itself to the limit. A leaf on ARM64
  // returns through its link register and leaves the stack where it was.
  const uintptr_t next = StackPointer(context);
  return ProgramCounter(context) != 0 &&
         (next > sp || (innermost && next == sp && ProgramCounter(context) != pc));
}

using QuerySystemInformation = NTSTATUS(NTAPI*)(SYSTEM_INFORMATION_CLASS, void*, ULONG, ULONG*);

// Looked up as the program starts: in a stuck process, another thread may hold the loader's lock,
// which GetModuleHandleW and GetProcAddress take.
const auto g_querySystemInformation =
    reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));

}  // namespace

StackLine& StackLine::operator<<(const char* more) {
  while (more && *more && length < sizeof text) text[length++] = *more++;
  return *this;
}

StackLine& StackLine::operator<<(const wchar_t* more) {
  for (; more && *more && length < sizeof text; ++more) {
    text[length++] = *more < 0x80 ? static_cast<char>(*more) : '?';
  }
  return *this;
}

StackLine& StackLine::Hex(uintptr_t value) {
  char digits[2 * sizeof value];
  size_t count = 0;
  do {
    digits[count++] = "0123456789ABCDEF"[value % 16];
    value /= 16;
  } while (value);
  *this << "0x";
  while (count && length < sizeof text) text[length++] = digits[--count];
  return *this;
}

StackLine& StackLine::Decimal(uintptr_t value) {
  char digits[24];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  while (count && length < sizeof text) text[length++] = digits[--count];
  return *this;
}

void StackLine::WriteTo(HANDLE out) {
  if (length == sizeof text) --length;
  text[length++] = '\n';
  DWORD written = 0;
  WriteFile(out, text, static_cast<DWORD>(length), &written, nullptr);
  length = 0;
}

void DescribeFrame(StackLine& line, int index, uintptr_t address) {
  (line << "  #").Decimal(static_cast<uintptr_t>(index)) << " ";
  const HMODULE image = ImageAt(address);
  if (!image || !HeadersOf(image)) {
    line.Hex(address);
    return;
  }
  const uintptr_t offset = address - reinterpret_cast<uintptr_t>(image);
  line << NameOf(image) << "+";
  line.Hex(offset);
  uintptr_t start = 0;
  if (const char* name = NearestExport(image, offset, &start)) {
    line << " (" << name << "+";
    line.Hex(offset - start) << ")";
  }
}

size_t CaptureStack(void** frames, size_t capacity) {
  CONTEXT context{};
  RtlCaptureContext(&context);
  const auto* tib = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
  const auto stackEnd = reinterpret_cast<uintptr_t>(tib->StackBase);
  size_t count = 0;
  // The captured frame is this function's own, which the first step leaves.
  while (count < capacity && UnwindFrame(context, false) && StackPointer(context) < stackEnd) {
    frames[count++] = reinterpret_cast<void*>(ProgramCounter(context));
  }
  return count;
}

void WriteFrames(HANDLE out, void* const* frames, size_t count) {
  StackLine line;
  for (size_t i = 0; i < count; ++i) {
    DescribeFrame(line, static_cast<int>(i), reinterpret_cast<uintptr_t>(frames[i]));
    line.WriteTo(out);
  }
}

void WriteStack(HANDLE out, CONTEXT context) {
  StackLine line;
  for (size_t i = 0; i < kMostFrames; ++i) {
    DescribeFrame(line, static_cast<int>(i), ProgramCounter(context));
    line.WriteTo(out);
    if (!UnwindFrame(context, i == 0)) break;
  }
}

void WriteEveryThreadsStack(HANDLE out) {
  const QuerySystemInformation query = g_querySystemInformation;
  StackLine line;
  // The process list, in memory of its own: the heap's lock may be held by a stuck thread.
  SIZE_T size = 4 << 20;
  void* list = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ULONG needed = 0;
  if (!query || !list ||
      query(SystemProcessInformation, list, static_cast<ULONG>(size), &needed) != 0) {
    (line << "the threads of the process could not be listed").WriteTo(out);
    return;
  }
  const auto self = static_cast<uintptr_t>(GetCurrentProcessId());
  auto* process = static_cast<const char*>(list);
  for (;;) {
    const auto* info = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(process);
    if (reinterpret_cast<uintptr_t>(info->UniqueProcessId) == self) break;
    if (!info->NextEntryOffset) {
      (line << "this process is not in the list of processes").WriteTo(out);
      return;
    }
    process += info->NextEntryOffset;
  }
  const auto* info = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(process);
  const auto* threads = reinterpret_cast<const SYSTEM_THREAD_INFORMATION*>(info + 1);
  for (ULONG i = 0; i < info->NumberOfThreads; ++i) {
    const auto id =
        static_cast<DWORD>(reinterpret_cast<uintptr_t>(threads[i].ClientId.UniqueThread));
    if (id == GetCurrentThreadId()) continue;
    (line << "thread ").Decimal(id) << ":";
    line.WriteTo(out);
    const HANDLE thread = OpenThread(
        THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, id);
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    if (!thread || SuspendThread(thread) == static_cast<DWORD>(-1) ||
        !GetThreadContext(thread, &context)) {
      (line << "  (its state could not be read)").WriteTo(out);
    } else {
      WriteStack(out, context);
    }
    if (thread) CloseHandle(thread);
  }
  VirtualFree(list, 0, MEM_RELEASE);
}

LONG WINAPI ReportCrashAndEnd(EXCEPTION_POINTERS* crash) {
  std::fflush(stdout);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  StackLine line;
  (line << "crashed with ").Hex(crash->ExceptionRecord->ExceptionCode) << ", on thread ";
  line.Decimal(GetCurrentThreadId()) << ":";
  line.WriteTo(out);
  WriteStack(out, *crash->ContextRecord);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace orvelline
