/*
 * Keeps one binding of comctl32.dll for the process and makes property-sheet calls that take wide
 * text on both Windows families. PropertySheetAW loads the DLL if needed and calls the export it
 * finds there, while SetSheetHeaderTitle only sends a message to an existing sheet.
 */
#include "core/binding/common_controls.h"

#include <algorithm>
#include <cstring>

#include "core/text/code_page.h"
#include "core/text/narrow_string.h"

namespace orvelline {
namespace {

// The text in the text code page; empty when it does not convert.
cMbs InTextCodePage(const wchar_t* text) {
  return {text, kWholeText, TextList::kSingle};
}

template <class Function>
Function* CommonControlsExport(const char* name) {
  return ProcAs<Function>(::GetProcAddress(cComCtl32Dll::getStatic().getModule(), name));
}

}  // namespace

cComCtl32Dll& cComCtl32Dll::getStatic() {
  static cOwnerLock lock;
  const cOwnerLock::Guard guard(lock, L"cComCtl32Dll::getStatic");
  static cComCtl32Dll instance;
  return instance;
}

cComCtl32Dll::cComCtl32Dll() {
  Load();
}

bool cComCtl32Dll::Load() {
  return CSysDll::Load(SearchOrder::kStandard, "comctl32.dll", Report::kSilent);
}

INT_PTR PropertySheetAW(const PROPSHEETHEADERW* header) {
  if (!cComCtl32Dll::getStatic().Load()) return -1;
  // Windows 95, 98 and ME lack the wide forms of these calls.
  if (IsWindows9xFamily()) {
    // Looked up only once the load above has succeeded, so a failed load does not store a null
    // here for good.
    static auto* const propertySheetA =
        CommonControlsExport<decltype(PropertySheetA)>("PropertySheetA");
    if (!propertySheetA) return -1;
    // The two forms of the header differ only in the type of their texts.
    PROPSHEETHEADERA narrowHeader{};
    // Bounded by the caller's dwSize, so a shorter header is not read past its end and the
    // remaining fields stay zero.
    std::memcpy(&narrowHeader, header, std::min<size_t>(header->dwSize, sizeof narrowHeader));
    const cMbs caption =
        IS_INTRESOURCE(header->pszCaption) ? cMbs() : InTextCodePage(header->pszCaption);
    // A resource ordinal or null was already carried over by the copy. A converted caption must
    // outlive the call, since the header only points at it.
    if (!IS_INTRESOURCE(header->pszCaption)) narrowHeader.pszCaption = caption.Text();
    return propertySheetA(&narrowHeader);
  }
  static auto* const propertySheetW =
      CommonControlsExport<decltype(PropertySheetW)>("PropertySheetW");
  return propertySheetW ? propertySheetW(header) : -1;
}

DWORD SetSheetHeaderTitle(HWND sheet, int page, const wchar_t* title) {
  if (IsWindows9xFamily()) {
    const cMbs narrowTitle = InTextCodePage(title);
    return static_cast<DWORD>(SendMessageA(sheet, PSM_SETHEADERTITLEA, page,
                                           reinterpret_cast<LPARAM>(narrowTitle.Text())));
  }
  return static_cast<DWORD>(
      SendMessageW(sheet, PSM_SETHEADERTITLEW, page, reinterpret_cast<LPARAM>(title)));
}

}  // namespace orvelline
