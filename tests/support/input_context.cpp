/*
 * Creates a popup that stays invisible, gets and releases its input context and destroys it, all
 * under one lock for the whole process.
 */
#include "tests/support/input_context.h"

#include <windows.h>

#include <imm.h>

#include <mutex>

namespace orvelline {

void TakeInputContextAlone() {
  static std::mutex oneAtATime;
  const std::lock_guard lock(oneAtATime);
  const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
  ImmReleaseContext(window, ImmGetContext(window));
  DestroyWindow(window);
}

}  // namespace orvelline
