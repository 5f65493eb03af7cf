// What stands between this module's C++ and its callers, who know nothing of exceptions.
#pragma once

#include <windows.h>

#include <new>

#include "core/memory/owned.h"

namespace orvelline {

// Runs the body of an export, a COM method or a callback, and turns an exception into an HRESULT.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// Creates an object and asks it for an interface. An object that lacks it is destroyed at once.
template <class Object>
HRESULT CreateComObject(REFIID interfaceId, void** result) {
  return Guarded([&] {
    const ComHolder<Object> object(new Object);
    object->AddRef();
    return object->QueryInterface(interfaceId, result);
  });
}

}  // namespace orvelline
