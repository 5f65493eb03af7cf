// Access tokens for the tests that hand one to a new thread or process.
#pragma once

#include <windows.h>

#include "core/memory/owned.h"
#include "tests/support/scratch.h"

namespace orvelline {

// A copy of the process's own token, fit to be set on a thread.
inline HandleHolder ImpersonationToken() {
  HandleHolder own;
  Require(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, own.Put()),
          "opening the process token");
  HandleHolder token;
  Require(DuplicateTokenEx(own.Get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation,
                           TokenImpersonation, token.Put()),
          "duplicating the token");
  return token;
}

}  // namespace orvelline
