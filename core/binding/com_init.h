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
  // Uninitialises only what this guard initialised: a thread on which COM was already initialised
  // (S_FALSE) is left as it is.
  ~cComInit();

  // What CoInitialize answered.
  HRESULT result = S_FALSE;
};

}  // namespace orvelline
