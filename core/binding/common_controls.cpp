#include "core/binding/common_controls.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/text/code_page.h"

namespace orvelline {
namespace {

// Windows 95, 98 and ME lack the wide forms of these calls.
bool IsWindows9x() {
  return (GetVersion() & 0x80000000) != 0;
}

std::string InTextCodePage(const wchar_t* text) {
  const int size =
      WideCharToMultiByte(GetTextCodePage(), 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string narrow(size, '\0');
  WideCharToMultiByte(GetTextCodePage(), 0, text, -1, narrow.data(), size, nullptr, nullptr);
  narrow.resize(size - 1);
  return narrow;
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
  if (IsWindows9x()) {
    static auto* const propertySheetA =
        CommonControlsExport<decltype(PropertySheetA)>("PropertySheetA");
    if (!propertySheetA) return -1;
    // The two forms of the header differ only in the type of their texts.
    PROPSHEETHEADERA narrowHeader{};
    std::memcpy(&narrowHeader, header, std::min<size_t>(header->dwSize, sizeof narrowHeader));
    const std::string caption =
        IS_INTRESOURCE(header->pszCaption) ? std::string() : InTextCodePage(header->pszCaption);
    if (!IS_INTRESOURCE(header->pszCaption)) narrowHeader.pszCaption = caption.c_str();
    return propertySheetA(&narrowHeader);
  }
  static auto* const propertySheetW =
      CommonControlsExport<decltype(PropertySheetW)>("PropertySheetW");
  return propertySheetW ? propertySheetW(header) : -1;
}

DWORD SetSheetHeaderTitle(HWND sheet, int page, const wchar_t* title) {
  if (IsWindows9x()) {
    const std::string narrowTitle = InTextCodePage(title);
    return static_cast<DWORD>(SendMessageA(sheet, PSM_SETHEADERTITLEA, page,
                                           reinterpret_cast<LPARAM>(narrowTitle.c_str())));
  }
  return static_cast<DWORD>(
      SendMessageW(sheet, PSM_SETHEADERTITLEW, page, reinterpret_cast<LPARAM>(title)));
}

}  // namespace orvelline
