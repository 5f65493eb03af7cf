#include "tests/support/free_watch.h"

#include <psapi.h>
#include <winternl.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "tests/support/stack_trace.h"

namespace orvelline {
namespace {

using HeapFreeFunction = BOOLEAN(NTAPI*)(HANDLE heap, ULONG flags, void* block);
using HeapReAllocFunction = void*(NTAPI*)(HANDLE heap, ULONG flags, void* block, SIZE_T size);
using HeapSizeFunction = SIZE_T(NTAPI*)(HANDLE heap, ULONG flags, const void* block);
using UserInfoFunction = BOOLEAN(NTAPI*)(HANDLE heap, ULONG flags, void* block, void** value,
                                         ULONG* userFlags);
using UserValueFunction = BOOLEAN(NTAPI*)(HANDLE heap, ULONG flags, void* block, void* value);
using LocalFreeFunction = HLOCAL(WINAPI*)(HLOCAL memory);

// What the loader tells of a module that it has loaded or is unloading.
struct ModuleNotice {
  ULONG flags;
  const UNICODE_STRING* fullName;
  const UNICODE_STRING* baseName;
  void* base;
  ULONG size;
};
constexpr ULONG kModuleLoaded = 1;
using ModuleCallback = void(CALLBACK*)(ULONG reason, const ModuleNotice* notice, void* context);
using RegisterModuleCallback = NTSTATUS(NTAPI*)(ULONG flags, ModuleCallback callback, void* context,
                                                void** cookie);
using UnregisterModuleCallback = NTSTATUS(NTAPI*)(void* cookie);

constexpr size_t kFrames = 30;

// The last free of a block. Records live in one table in memory of its own, indexed by the
// block's address: a free of another block with the same index replaces the record.
struct FreeRecord {
  void* block;
  DWORD thread;
  DWORD frameCount;
  void* frames[kFrames];
};
constexpr size_t kRecords = size_t{1} << 16;
constexpr size_t kStripes = 256;

// An import slot that the watch points at itself, and the function it held.
struct PatchedSlot {
  void** slot;
  void* previous;
};
constexpr size_t kMostSlots = 4096;

// The functions that the watch stands in for, as the system exports them.
struct RealFunctions {
  HeapFreeFunction free;
  HeapReAllocFunction reAlloc;
  HeapSizeFunction size;
  UserInfoFunction userInfo;
  UserValueFunction userValue;
  LocalFreeFunction localFree;
  LocalFreeFunction globalFree;
};

struct WatchState {
  FreeRecord* records;
  SRWLOCK stripes[kStripes];
  SRWLOCK reporting;
  std::atomic<size_t> refused;
  SRWLOCK patching;
  PatchedSlot* slots;
  size_t slotCount;
  void* moduleCookie;
};

WatchState* g_watch = nullptr;
// Kept when the watch goes: a thread may still be on its way through a patched slot.
RealFunctions g_real{};

void* Reserve(size_t bytes) {
  void* memory = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!memory) throw std::runtime_error("no memory for the free watch");
  return memory;
}

size_t IndexOf(const void* block) {
  auto key = reinterpret_cast<uintptr_t>(block) / 16;
  key ^= key >> 17;
  key *= 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(key >> 20) % kRecords;
}

FreeRecord RecordOfNow(void* block) {
  FreeRecord now{};
  now.block = block;
  now.thread = GetCurrentThreadId();
  now.frameCount = CaptureStack(now.frames, kFrames);
  return now;
}

// Keeps `now` as the last free of its block; the record that it replaces.
FreeRecord Keep(const FreeRecord& now) {
  const size_t index = IndexOf(now.block);
  SRWLOCK& stripe = g_watch->stripes[index % kStripes];
  AcquireSRWLockExclusive(&stripe);
  const FreeRecord before = g_watch->records[index];
  g_watch->records[index] = now;
  ReleaseSRWLockExclusive(&stripe);
  return before;
}

FreeRecord LastFreeOf(const void* block) {
  const size_t index = IndexOf(block);
  SRWLOCK& stripe = g_watch->stripes[index % kStripes];
  AcquireSRWLockShared(&stripe);
  const FreeRecord last = g_watch->records[index];
  ReleaseSRWLockShared(&stripe);
  return last;
}

// Counts a block that the heap did not know as live when `call` was given it, and writes the
// stack of that call and the one recorded at the block's last free.
void Refuse(const char* call, const FreeRecord& now, const FreeRecord& before) {
  ++g_watch->refused;
  const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  AcquireSRWLockExclusive(&g_watch->reporting);
  StackLine line;
  (line << "heap block ").Hex(reinterpret_cast<uintptr_t>(now.block)) << " is no live block, ";
  (line << call << " on thread ").Decimal(now.thread) << ":";
  line.WriteTo(out);
  WriteFrames(out, now.frames, now.frameCount);
  if (before.block == now.block) {
    (line << "and it was freed before, on thread ").Decimal(before.thread) << ":";
    line.WriteTo(out);
    WriteFrames(out, before.frames, before.frameCount);
  } else {
    (line << "and no earlier free of it was recorded").WriteTo(out);
  }
  ReleaseSRWLockExclusive(&g_watch->reporting);
}

void RefuseNow(const char* call, void* block) {
  const FreeRecord now = RecordOfNow(block);
  Refuse(call, now, LastFreeOf(block));
}

ULONG NTAPI WatchedFree(HANDLE heap, ULONG flags, void* block) {
  if (!block || !g_watch) return g_real.free(heap, flags, block) ? 1 : 0;
  // The record is made before the block goes back to the heap, so that a thread that gets the
  // block anew and frees it cannot be overtaken by this older record.
  const FreeRecord now = RecordOfNow(block);
  const FreeRecord before = Keep(now);
  if (g_real.free(heap, flags, block)) return 1;
  Refuse("freed again", now, before);
  return 0;
}

void* NTAPI WatchedReAlloc(HANDLE heap, ULONG flags, void* block, SIZE_T size) {
  void* moved = g_real.reAlloc(heap, flags, block, size);
  if (!block || !g_watch) return moved;
  if (moved) {
    // A block that moved was freed where it stood.
    if (moved != block) Keep(RecordOfNow(block));
  } else if (GetLastError() == ERROR_INVALID_PARAMETER) {
    RefuseNow("reallocated", block);
  }
  return moved;
}

SIZE_T NTAPI WatchedSize(HANDLE heap, ULONG flags, const void* block) {
  const SIZE_T size = g_real.size(heap, flags, block);
  if (size == ~SIZE_T{0} && block && g_watch) RefuseNow("sized", const_cast<void*>(block));
  return size;
}

ULONG NTAPI WatchedUserInfo(HANDLE heap, ULONG flags, void* block, void** value, ULONG* userFlags) {
  if (g_real.userInfo(heap, flags, block, value, userFlags)) return 1;
  if (block && g_watch) RefuseNow("asked for its user value", block);
  return 0;
}

ULONG NTAPI WatchedUserValue(HANDLE heap, ULONG flags, void* block, void* value) {
  if (g_real.userValue(heap, flags, block, value)) return 1;
  if (block && g_watch) RefuseNow("given a user value", block);
  return 0;
}

// LocalFree and GlobalFree free a block through the heap's free, which the watch records, but
// first ask the heap whether the block is live, and free nothing when it is not.
bool IsPointer(HLOCAL memory) {
  return memory && (reinterpret_cast<uintptr_t>(memory) & (2 * sizeof(void*) - 1)) == 0;
}

HLOCAL WINAPI WatchedLocalFree(HLOCAL memory) {
  const HLOCAL left = g_real.localFree(memory);
  if (left && g_watch && IsPointer(memory)) RefuseNow("given to LocalFree", memory);
  return left;
}

HLOCAL WINAPI WatchedGlobalFree(HLOCAL memory) {
  const HLOCAL left = g_real.globalFree(memory);
  if (left && g_watch && IsPointer(memory)) RefuseNow("given to GlobalFree", memory);
  return left;
}

template <class T>
T* At(HMODULE module, uintptr_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(module) + offset);
}

void Store(void** slot, void* function) {
  DWORD protection = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
  *slot = function;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
}

// Points each of the module's imports that reach the heap's free at the watch.
void Cover(HMODULE module) {
  const auto* headers = At<IMAGE_NT_HEADERS>(module, At<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
  const auto& directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!directory.VirtualAddress) return;
  const std::pair<void*, void*> standIns[] = {
      {reinterpret_cast<void*>(g_real.free), reinterpret_cast<void*>(WatchedFree)},
      {reinterpret_cast<void*>(g_real.reAlloc), reinterpret_cast<void*>(WatchedReAlloc)},
      {reinterpret_cast<void*>(g_real.size), reinterpret_cast<void*>(WatchedSize)},
      {reinterpret_cast<void*>(g_real.userInfo), reinterpret_cast<void*>(WatchedUserInfo)},
      {reinterpret_cast<void*>(g_real.userValue), reinterpret_cast<void*>(WatchedUserValue)},
      {reinterpret_cast<void*>(g_real.localFree), reinterpret_cast<void*>(WatchedLocalFree)},
      {reinterpret_cast<void*>(g_real.globalFree), reinterpret_cast<void*>(WatchedGlobalFree)},
  };
  AcquireSRWLockExclusive(&g_watch->patching);
  for (auto* dll = At<IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress); dll->Name;
       ++dll) {
    for (void** slot = At<void*>(module, dll->FirstThunk); *slot; ++slot) {
      for (const auto& [real, standIn] : standIns) {
        if (*slot != real || g_watch->slotCount == kMostSlots) continue;
        g_watch->slots[g_watch->slotCount++] = {slot, *slot};
        Store(slot, standIn);
      }
    }
  }
  ReleaseSRWLockExclusive(&g_watch->patching);
}

// An unloaded module's slots are gone with it.
void Forget(const void* base, size_t size) {
  AcquireSRWLockExclusive(&g_watch->patching);
  const auto* first = static_cast<const char*>(base);
  size_t kept = 0;
  for (size_t i = 0; i < g_watch->slotCount; ++i) {
    const auto* slot = reinterpret_cast<const char*>(g_watch->slots[i].slot);
    if (slot < first || slot >= first + size) g_watch->slots[kept++] = g_watch->slots[i];
  }
  g_watch->slotCount = kept;
  ReleaseSRWLockExclusive(&g_watch->patching);
}

void CALLBACK OnModule(ULONG reason, const ModuleNotice* notice, void*) {
  if (reason == kModuleLoaded) {
    Cover(static_cast<HMODULE>(notice->base));
  } else {
    Forget(notice->base, notice->size);
  }
}

template <class Function>
Function Export(const wchar_t* module, const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

template <class Function>
Function NtdllExport(const char* name) {
  return Export<Function>(L"ntdll.dll", name);
}

}  // namespace

FreeWatch::FreeWatch() {
  if (g_watch) throw std::logic_error("one free watch at a time");
  auto* watch = static_cast<WatchState*>(Reserve(sizeof(WatchState)));
  g_real.free = NtdllExport<HeapFreeFunction>("RtlFreeHeap");
  g_real.reAlloc = NtdllExport<HeapReAllocFunction>("RtlReAllocateHeap");
  g_real.size = NtdllExport<HeapSizeFunction>("RtlSizeHeap");
  g_real.userInfo = NtdllExport<UserInfoFunction>("RtlGetUserInfoHeap");
  g_real.userValue = NtdllExport<UserValueFunction>("RtlSetUserValueHeap");
  g_real.localFree = Export<LocalFreeFunction>(L"kernelbase.dll", "LocalFree");
  g_real.globalFree = Export<LocalFreeFunction>(L"kernelbase.dll", "GlobalFree");
  watch->records = static_cast<FreeRecord*>(Reserve(kRecords * sizeof(FreeRecord)));
  watch->slots = static_cast<PatchedSlot*>(Reserve(kMostSlots * sizeof(PatchedSlot)));
  for (SRWLOCK& stripe : watch->stripes) InitializeSRWLock(&stripe);
  InitializeSRWLock(&watch->reporting);
  InitializeSRWLock(&watch->patching);
  state = g_watch = watch;
  const auto watchModules = NtdllExport<RegisterModuleCallback>("LdrRegisterDllNotification");
  if (!watchModules || watchModules(0, OnModule, nullptr, &watch->moduleCookie) != 0) {
    throw std::runtime_error("the loader does not report loaded modules");
  }
  HMODULE modules[512];
  DWORD bytes = 0;
  K32EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes);
  for (DWORD i = 0; i < bytes / sizeof *modules && i < 512; ++i) Cover(modules[i]);
}

FreeWatch::~FreeWatch() {
  NtdllExport<UnregisterModuleCallback>("LdrUnregisterDllNotification")(g_watch->moduleCookie);
  AcquireSRWLockExclusive(&g_watch->patching);
  for (size_t i = 0; i < g_watch->slotCount; ++i) {
    Store(g_watch->slots[i].slot, g_watch->slots[i].previous);
  }
  g_watch->slotCount = 0;
  ReleaseSRWLockExclusive(&g_watch->patching);
  // A thread may still be inside the watch, or hold its address: the state stays, for good.
  g_watch = nullptr;
}

size_t FreeWatch::Refused() const {
  return static_cast<const WatchState*>(state)->refused;
}

}  // namespace orvelline
