// The common controls, bound once for the process, and the property-sheet calls made through them.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "core/binding/sys_dll.h"

namespace orvelline {

class cComCtl32Dll : public CSysDll {
 public:
  // The process's binding, loaded on first use and destroyed at unload; loaded or not.
  static cComCtl32Dll& getStatic();

  // True at once when bound. Otherwise loads "comctl32.dll" silently and is true when it also
  // reported its version. Users call it before each use.
  bool Load();
  using CSysDll::Load;

 private:
  cComCtl32Dll();
};

// PropertySheetW, or PropertySheetA with the caption in the text code page on Windows 95, 98 and
// ME. -1 when the common controls or the export are missing.
INT_PTR PropertySheetAW(const PROPSHEETHEADERW* header);

// Sets the header title of a wizard page, with PSM_SETHEADERTITLEA on Windows 95, 98 and ME.
DWORD SetSheetHeaderTitle(HWND sheet, int page, const wchar_t* title);

}  // namespace orvelline
