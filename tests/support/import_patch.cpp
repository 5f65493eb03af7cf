/*
 * Redirects a loaded module's calls by overwriting slots of its import address table, found by
 * name through the PE headers in memory. An export is replaced one step later: the module's import
 * of GetProcAddress is redirected, and the substitute answers from a table of replacements. Both
 * ways note the address they displace in g_originals, where RealFunction finds it.
 */
#include "tests/support/import_patch.h"

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace orvelline {
namespace {

using FunctionTable = std::map<std::string, void*, std::less<>>;

// Never destroyed: a patched function may still be called while the process ends.
FunctionTable& g_originals = *new FunctionTable;
FunctionTable& g_exportReplacements = *new FunctionTable;

template <class T>
T* At(HMODULE module, ULONGLONG offset) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(module) + offset);
}

void** FindSlot(HMODULE module, const char* name) {
  const auto* headers = At<IMAGE_NT_HEADERS>(module, At<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
  const auto& directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* dll = At<IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress); dll->Name;
       ++dll) {
    // The two thunk arrays run in parallel: this one still holds the names after loading,
    // FirstThunk the bound addresses, so an index found here picks the slot there.
    const auto* names = At<IMAGE_THUNK_DATA>(module, dll->OriginalFirstThunk);
    for (size_t i = 0; names[i].u1.AddressOfData; ++i) {
      if (IMAGE_SNAP_BY_ORDINAL(names[i].u1.Ordinal)) continue;
      const auto* import = At<IMAGE_IMPORT_BY_NAME>(module, names[i].u1.AddressOfData);
      if (std::strcmp(import->Name, name) == 0) return At<void*>(module, dll->FirstThunk) + i;
    }
  }
  throw std::logic_error(std::string("the module does not import ") + name);
}

void Store(void** slot, void* function) {
  DWORD protection = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
  *slot = function;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
}

FARPROC WINAPI PatchedGetProcAddress(HMODULE module, const char* name) {
  const FARPROC real = REAL(GetProcAddress)(module, name);
  // A name may be an ordinal in pointer form, which must not be read as a string.
  if (IS_INTRESOURCE(name)) return real;
  const auto replacement = g_exportReplacements.find(name);
  if (replacement == g_exportReplacements.end()) return real;
  g_originals.emplace(name, reinterpret_cast<void*>(real));
  if (!replacement->second) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(replacement->second);
}

}  // namespace

void* RealFunction(const char* name) {
  const auto found = g_originals.find(name);
  return found == g_originals.end() ? nullptr : found->second;
}

ImportSlot::ImportSlot(HMODULE module, const char* name, void* replacement)
    : slot(FindSlot(module, name)), previous(*slot) {
  // emplace keeps the first entry, so a second patch of the same name inside the first does not
  // record the outer replacement as the original.
  g_originals.emplace(name, previous);
  Store(slot, replacement);
}

ImportSlot::~ImportSlot() {
  Store(slot, previous);
}

ExportSlot::ExportSlot(HMODULE module, const char* name, void* replacement)
    : exportName(name),
      lookup(module, "GetProcAddress", reinterpret_cast<void*>(PatchedGetProcAddress)) {
  // Until this entry exists, the redirected look-up passes the real address through.
  g_exportReplacements[name] = replacement;
}

ExportSlot::~ExportSlot() {
  g_exportReplacements.erase(exportName);
}

}  // namespace orvelline
