// Move-only owners for every kind of Windows handle.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <cstdlib>
#include <utility>

namespace orvelline {

// Restores the thread's last error at the end of the scope, so that clean-up after a failed call
// does not hide why it failed.
class LastErrorKeeper {
 public:
  LastErrorKeeper() = default;
  LastErrorKeeper(const LastErrorKeeper&) = delete;
  LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;
  ~LastErrorKeeper() { SetLastError(error); }

 private:
  DWORD error = GetLastError();
};

// Owns one `Kind::Handle` and gives it back through `Kind::Close`. A value-initialised handle is
// empty, and so is any other that `Kind::IsValid` rejects. Closing keeps the last error.
template <class Kind>
class Owned {
 public:
  using Handle = typename Kind::Handle;

  Owned() = default;
  explicit Owned(Handle owned) : handle(owned) {}
  Owned(Owned&& other) noexcept : handle(other.Detach()) {}
  Owned& operator=(Owned&& other) noexcept {
    Reset(other.Detach());
    return *this;
  }
  ~Owned() { Close(); }

  explicit operator bool() const { return Kind::IsValid(handle); }
  const Handle& Get() const { return handle; }
  Handle operator->() const { return handle; }

  // Closes the present handle and returns the place where a Windows function may store the next.
  Handle* Put() {
    Close();
    return &handle;
  }

  // Hands the handle to the caller without closing it.
  [[nodiscard]] Handle Detach() { return std::exchange(handle, Handle{}); }

  void Reset(Handle owned) {
    Handle old = std::exchange(handle, owned);
    if (Kind::IsValid(old)) {
      LastErrorKeeper keeper;
      Kind::Close(old);
    }
  }

  void Close() { Reset(Handle{}); }

 private:
  Handle handle{};
};

// A handle for which null means "none", closed by `CloseFunction`.
template <class T, auto CloseFunction>
struct NullableKind {
  using Handle = T;
  static bool IsValid(T handle) { return handle != nullptr; }
  static void Close(T handle) { CloseFunction(handle); }
};

// The same where Windows says "none" now with null, now with INVALID_HANDLE_VALUE.
template <auto CloseFunction>
struct KernelKind : NullableKind<HANDLE, CloseFunction> {
  static bool IsValid(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE; }
};

template <class Interface>
struct ComKind {
  using Handle = Interface*;
  static bool IsValid(Interface* object) { return object != nullptr; }
  static void Close(Interface* object) { object->Release(); }
};

struct MediumKind {
  using Handle = STGMEDIUM;
  static bool IsValid(const STGMEDIUM& medium) { return medium.tymed != TYMED_NULL; }
  static void Close(STGMEDIUM medium) { ReleaseStgMedium(&medium); }
};

template <class T, auto CloseFunction>
using Holder = Owned<NullableKind<T, CloseFunction>>;

using HandleHolder = Owned<KernelKind<CloseHandle>>;
using SearchHolder = Owned<KernelKind<FindClose>>;
using KeyHolder = Holder<HKEY, RegCloseKey>;
using ModuleHolder = Holder<HMODULE, FreeLibrary>;
using BitmapHolder = Holder<HBITMAP, DeleteObject>;
using IconHolder = Holder<HICON, DestroyIcon>;
using MenuHolder = Holder<HMENU, DestroyMenu>;
using MemoryDcHolder = Holder<HDC, DeleteDC>;
using MediumHolder = Owned<MediumKind>;

// One reference to a COM object.
template <class Interface>
using ComHolder = Owned<ComKind<Interface>>;

// A block from malloc, from LocalAlloc, and from the COM task allocator.
template <class T = void>
using HeapPtrHolder = Holder<T*, std::free>;
template <class T>
using LocalHolder = Holder<T*, LocalFree>;
template <class T>
using TaskMemoryHolder = Holder<T*, CoTaskMemFree>;

}  // namespace orvelline
