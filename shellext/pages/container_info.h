// What the container and mounted-drive pages show of a container: its header, where it is
// mounted, and which computer has full access to it.
#pragma once

#include <windows.h>

#include <cstdint>

namespace orvelline {

// Fills the page's controls for `container`; a control that the page lacks is skipped. When the
// file cannot be opened or holds less than a header, a message box on the page says so and only
// the path is shown. The main program is asked for the auto-mount setting every time.
void ShowContainerInfo(HWND page, const wchar_t* container);

// The display name of an algorithm or key generator into `buffer` (`size` characters), or
// "UNDEFINED" when it has none. Returns the buffer.
wchar_t* GetAlgorithmText(uint32_t id, wchar_t* buffer, int size);
wchar_t* GetKeyGeneratorText(uint32_t id, wchar_t* buffer, int size);

// Refills the page's drive list with the letters from D: on that are free, or in `offeredMask`
// (bit 0 for A:) even when in use.
void FillFreeDrives(HWND page, DWORD offeredMask);

// Enables the drive list when the auto-mount box is checked, and selects `drive` (a trailing
// backslash dropped, added to the list when missing) or, without one, the first entry when
// none is selected.
void UpdateDriveCombo(HWND page, const wchar_t* drive);

}  // namespace orvelline
