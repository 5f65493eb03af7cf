// How a long test tells the harness that it is still getting on.
#pragma once

#include <windows.h>

namespace orvelline {

// The harness ends a test that shows no progress for a minute, taking it for hung (see
// test_main.cpp). A test whose work may take longer than that, as some do under emulation,
// calls this as each of its steps ends, on any thread; the minute then starts again.
void StillGoing();

// Milliseconds of the performance counter. Under Wine the clock of GetTickCount64 is moved on by
// Wine's server, so it stands still while the server hangs, and a watch that read it would never
// see the minute pass.
ULONGLONG SteadyMilliseconds();

// When StillGoing was last called, in SteadyMilliseconds; 0 before the first call.
ULONGLONG LastSignOfProgress();

// Whether a test whose last sign came at `sign` has gone more than `limit` without one at `now`.
// A sign given after `now` was read leaves the test in time.
bool PastLimit(ULONGLONG sign, ULONGLONG now, ULONGLONG limit);

}  // namespace orvelline
