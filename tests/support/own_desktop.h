// Running a test's windows on a desktop of their own.
#pragma once

#include <functional>

namespace orvelline {

// Runs `action` on a new thread whose windows are on a desktop made for it alone, and waits for
// it. False, with `action` not run, when the desktop could not be made or taken.
//
// A test that walks the top-level windows one after another with FindWindowEx runs its walk
// here, among only the windows that it made itself. Wine 10's server loops for ever when a step
// of such a walk starts from a window that another thread is destroying at that moment (see
// wine_faults/walk_while_destroying.cpp), and on the desktop that all the test programs share,
// the others destroy windows all the time. Every program of the prefix would then hang.
bool OnADesktopOfItsOwn(const std::function<void()>& action);

}  // namespace orvelline
