/*
 * Initialises COM on the calling thread for the life of an object, calling CoInitialize and
 * CoUninitialize through pointers looked up in Ole32.dll. The constructor records whether its call
 * succeeded, and the destructor uninitialises only then.
 */
#include "core/binding/com_init.h"

#include <objbase.h>

#include "core/binding/sys_dll.h"

namespace orvelline {
namespace {

struct ComFunctions {
  decltype(&::CoInitialize) initialize = nullptr;
  decltype(&::CoUninitialize) uninitialize = nullptr;
};

// Bound once for the process; both stay null unless both are there.
const ComFunctions& Com() {
  // Static, so that the DLL stays loaded while the pointers below are in use.
  static CSysDll ole32("Ole32.dll", "CoInitialize");
  static const ComFunctions functions = [] {
    ComFunctions bound;
    if (ole32.getLastError() != CDll::kBound) return bound;
    const auto initialize = ProcAs<decltype(::CoInitialize)>(ole32.getProc());
    const auto uninitialize =
        ProcAs<decltype(::CoUninitialize)>(::GetProcAddress(ole32.getModule(), "CoUninitialize"));
    // An initialisation without its counterpart could not be balanced.
    if (initialize && uninitialize) bound = {initialize, uninitialize};
    return bound;
  }();
  return functions;
}

}  // namespace

cComInit::cComInit(void* reserved, bool initialise) {
  if (!initialise) return;
  const ComFunctions& com = Com();
  if (!com.initialize) return;
  result = com.initialize(reserved);
  initialised = SUCCEEDED(result);
}

cComInit::~cComInit() {
  if (initialised && Com().uninitialize) Com().uninitialize();
}

}  // namespace orvelline
