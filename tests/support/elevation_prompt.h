// The elevation prompt, as a patch of ShellExecuteExW plays it. Wine's process is always an
// administrator, so no prompt ever shows: a user who declines is played by a failure with
// ERROR_CANCELLED, one who accepts by starting the program without the verb.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include "tests/support/import_patch.h"

namespace orvelline {

// For the body of a ShellExecuteExW patch only: it calls the function as it was before.
inline BOOL AnswerElevationPrompt(SHELLEXECUTEINFOW* info, bool declined) {
  if (declined) return FailWith(ERROR_CANCELLED, FALSE);
  SHELLEXECUTEINFOW plain = *info;
  plain.lpVerb = nullptr;
  const BOOL started = REAL(ShellExecuteExW)(&plain);
  info->hProcess = plain.hProcess;
  info->hInstApp = plain.hInstApp;
  return started;
}

}  // namespace orvelline
