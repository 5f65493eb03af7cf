// cComInit, COM for the length of a scope, through functions bound at run time.
#pragma once

#include <windows.h>

namespace orvelline {

class cComInit {
 public:
  // With `initialise` false, or when COM cannot be bound, nothing happens and `result` stays
  // S_FALSE. `reserved` goes to CoInitialize.
  cComInit(void* reserved, bool initialise);
  cComInit(const cComInit&) = delete;
  cComInit& operator=(const cComInit&) = delete;
  // Balances a CoInitialize that succeeded, S_FALSE included: that answer, on a thread where COM
  // was already initialised, also raised the thread's count. A failed one is left alone.
  ~cComInit();

  // What CoInitialize answered.
  HRESULT result = S_FALSE;

 private:
  bool initialised = false;
};

}  // namespace orvelline
