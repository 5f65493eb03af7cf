// The one pattern of every per-function binder: a Windows function that not every system has,
// bound on first use and called through its binding.
//
//   BOOL CallFindNextVolume(HANDLE search, LPWSTR name, DWORD length) {
//     return BoundFunction<kKernelLibrary, "FindNextVolumeW", decltype(::FindNextVolumeW)>::Call(
//         search, name, length);
//   }
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>

#include "core/binding/sys_dll.h"

namespace orvelline {

// A DLL or export name as a template argument.
template <size_t N>
struct BoundName {
  // Implicit, so that the argument can be spelt as a string literal.
  constexpr BoundName(const char (&name)[N]) { std::copy_n(name, N, text); }
  char text[N] = {};
};

inline constexpr BoundName kKernelLibrary = "KERNEL32.dll";

enum class Lookup {
  kOnce,       // The DLL and the export are bound on first use; a failure stays a failure.
  kEveryCall,  // The DLL is loaded on first use, and the export looked up on every call.
};

template <BoundName library, BoundName exportName, class Function, Lookup lookup = Lookup::kOnce>
class BoundFunction;

template <BoundName library, BoundName exportName, Lookup lookup, class Result, class... Arguments>
class BoundFunction<library, exportName, Result(Arguments...), lookup> {
 public:
  // The function's result, or 0 (of the result's type) when the DLL or the export is missing,
  // also where the function itself reports failure with another value.
  static Result Call(Arguments... arguments) {
    CSysDll& binding = Binding();
    if constexpr (lookup == Lookup::kEveryCall) {
      if (!binding.GetProcOrLoad(SearchOrder::kStandard, library.text, exportName.text,
                                 Report::kSilent)) {
        return Result{};
      }
    } else if (binding.getLastError() != CDll::kBound) {
      return Result{};
    }
    return ProcAs<Result(Arguments...)>(binding.getProc())(arguments...);
  }

  // Built once, under the thread-safe initialisation of statics, and destroyed at unload.
  static CSysDll& Binding() {
    if constexpr (lookup == Lookup::kEveryCall) {
      static CSysDll binding;
      return binding;
    } else {
      static CSysDll binding(library.text, exportName.text);
      return binding;
    }
  }
};

}  // namespace orvelline
