// Replaces a Windows function, for one module and one scope, to produce what Wine cannot.
//
//   const auto patch = PATCH_IMPORT(ThisProgram(), DeleteFileW, [&](const wchar_t* path) {
//     return IsTooLong(path) ? FALSE : REAL(DeleteFileW)(path);
//   });
//
// PATCH_EXPORT does the same for a function that the module looks up with GetProcAddress, and
// HiddenExport makes that look-up fail. Bindings are cached, so both must be in place before the
// module first uses the function; CTest gives every test a fresh process.
#pragma once

#include <windows.h>

#include <type_traits>
#include <utility>

#define PATCH_IMPORT(module, function, ...) \
  MakePatch<ImportSlot>(module, #function, decltype(&::function){}, __VA_ARGS__)

#define PATCH_EXPORT(module, function, ...) \
  MakePatch<ExportSlot>(module, #function, decltype(&::function){}, __VA_ARGS__)

// The function as it was before any patch. Only valid for one that has been patched.
#define REAL(function) reinterpret_cast<decltype(&::function)>(RealFunction(#function))

namespace orvelline {

inline HMODULE ThisProgram() {
  return GetModuleHandleW(nullptr);
}

void* RealFunction(const char* name);

// Points a module's import at another function. Throws when the module does not import it.
class ImportSlot {
 public:
  ImportSlot(HMODULE module, const char* name, void* replacement);
  ImportSlot(const ImportSlot&) = delete;
  ImportSlot& operator=(const ImportSlot&) = delete;
  ~ImportSlot();

 private:
  void** slot;
  void* previous;
};

// Makes the module's GetProcAddress answer with another function, or with none.
class ExportSlot {
 public:
  ExportSlot(HMODULE module, const char* name, void* replacement);
  ~ExportSlot();

 private:
  const char* exportName;
  ImportSlot lookup;
};

struct HiddenExport : ExportSlot {
  HiddenExport(HMODULE module, const char* name) : ExportSlot(module, name, nullptr) {}
};

// Gives a lambda with captures a plain address. Every lambda has a type of its own, and with it
// its own `active`.
template <class Slot, class Lambda, class Result, class... Arguments>
class Patch {
 public:
  Patch(HMODULE module, const char* name, Lambda replacement)
      : lambda(std::move(replacement)),
        slot(module, Activate(name), reinterpret_cast<void*>(Call)) {}
  ~Patch() { active = nullptr; }

 private:
  const char* Activate(const char* name) {
    active = &lambda;
    return functionName = name;
  }

  static Result Call(Arguments... arguments) {
    // A binding may have kept this address beyond the patch's scope.
    if (!active) {
      return reinterpret_cast<Result (*)(Arguments...)>(RealFunction(functionName))(arguments...);
    }
    return (*active)(arguments...);
  }

  static inline Lambda* active = nullptr;
  static inline const char* functionName = nullptr;
  Lambda lambda;
  Slot slot;
};

template <class Slot, class Lambda, class Result, class... Arguments>
[[nodiscard]] auto MakePatch(HMODULE module, const char* name, Result (*)(Arguments...),
                             Lambda lambda) {
  return Patch<Slot, Lambda, Result, Arguments...>(module, name, std::move(lambda));
}

// For a replacement that fails: `return FailWith(ERROR_DISK_FULL, FALSE);`
template <class Result>
Result FailWith(DWORD error, Result result) {
  SetLastError(error);
  return result;
}

}  // namespace orvelline
