/*
 * Checks the binding to the common controls library and the two calls made through it: opening a
 * property sheet and setting a wizard page's header title. Both take wide text and pass it on in
 * wide form, or in char form when GetVersion reports Windows 98. The tests force each route by
 * patching imports, replacing or hiding exports, and then look at what reached the sheet or a
 * recorder window.
 */
#include "core/binding/common_controls.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"

namespace orvelline {
namespace {

// Makes the process believe that it runs on Windows 98 while the result lives.
[[nodiscard]] auto PretendWindows98() {
  // GetVersion keeps the major version in the lowest byte and the minor in the next, so 0x0A04
  // reads as 4.10. The set top bit marks the Windows 95 family.
  return PATCH_IMPORT(ThisProgram(), GetVersion, [] { return DWORD{0xC0000A04}; });
}

INT_PTR CALLBACK EmptyPage(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

// A modeless sheet of one empty page, whose caption is what the sheet's window shows.
HWND OpenSheet(const wchar_t* caption) {
  // An in-memory dialog template must be DWORD-aligned and followed by its menu, class and title,
  // where a zero WORD means none. Being static, it stays valid after this function returns, while
  // the modeless sheet still lives.
  struct alignas(DWORD) {
    DLGTEMPLATE dialog{WS_CHILD | DS_CONTROL, 0, 0, 0, 0, 100, 50};
    WORD menu = 0, windowClass = 0, title = 0;
  } static const page;
  PROPSHEETPAGEW pages[1] = {};
  pages[0].dwSize = sizeof pages[0];
  pages[0].dwFlags = PSP_DLGINDIRECT;
  pages[0].pResource = &page.dialog;
  pages[0].pfnDlgProc = EmptyPage;
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_MODELESS | PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.pszCaption = caption;
  header.nPages = 1;
  header.ppsp = pages;
  // A modeless sheet's window handle comes back in the integer result, and a failure comes back as
  // -1.
  return reinterpret_cast<HWND>(PropertySheetAW(&header));
}

TEST(CommonControls, IsOneBindingLoadedOnce) {
  int loads = 0;
  // The patch goes in before the first getStatic call of this test, since a load made earlier
  // would not be counted. Two getStatic calls and one Load must add up to one LoadLibraryExW.
  const auto patch = PATCH_IMPORT(ThisProgram(), LoadLibraryExW,
                                  [&](const wchar_t* name, HANDLE file, DWORD flags) {
                                    ++loads;
                                    return REAL(LoadLibraryExW)(name, file, flags);
                                  });
  cComCtl32Dll& controls = cComCtl32Dll::getStatic();
  EXPECT_EQ(&cComCtl32Dll::getStatic(), &controls);
  EXPECT_TRUE(controls.Load());
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(controls.getLastError(), CDll::kBound);
  EXPECT_GE(controls.getVersion().dwMajorVersion, 5u);
}

TEST(CommonControls, OpensASheetWithItsCaption) {
  const HWND sheet = OpenSheet(L"Container");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(TextOf(sheet), L"Container");
  DestroyWindow(sheet);
}

TEST(CommonControls, OpensASheetThroughTheCharFormOnWindows98) {
  const auto windows98 = PretendWindows98();
  std::string caption;
  const auto charForm =
      PATCH_EXPORT(ThisProgram(), PropertySheetA, [&](LPCPROPSHEETHEADERA header) {
        // The text is copied during the call, so the check below does not depend on how long the
        // converted header lives.
        caption = header->pszCaption;
        return REAL(PropertySheetA)(header);
      });
  const HWND sheet = OpenSheet(L"Container");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(caption, "Container");
  EXPECT_EQ(TextOf(sheet), L"Container");
  DestroyWindow(sheet);
}

TEST(CommonControls, FailsASheetWithoutTheExport) {
  const HiddenExport hidden(ThisProgram(), "PropertySheetW");
  EXPECT_EQ(OpenSheet(L"Container"), reinterpret_cast<HWND>(-1));
}

// What the last message to a recorder window carried.
struct Received {
  UINT message = 0;
  WPARAM page = 0;
  std::wstring title;
} g_received;

LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_SETHEADERTITLEW) {
    // The title is copied while the message is being handled. The distinct answers, 7 here and 8
    // for the char form, let the test see that the window's own result is handed back and which
    // form was sent.
    g_received = {message, wParam, reinterpret_cast<const wchar_t*>(lParam)};
    return 7;
  }
  if (message == PSM_SETHEADERTITLEA) {
    const std::string title = reinterpret_cast<const char*>(lParam);
    g_received = {message, wParam, std::wstring(title.begin(), title.end())};
    return 8;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND OpenRecorder() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = Recorder;
  windowClass.lpszClassName = L"HeaderTitleRecorder";
  RegisterClassW(&windowClass);
  // A message-only window is enough, because the title travels as a plain window message and no
  // real sheet is needed.
  return CreateWindowW(L"HeaderTitleRecorder", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                       nullptr);
}

TEST(CommonControls, SetsAHeaderTitleInTheFormOfTheSystem) {
  const HWND recorder = OpenRecorder();
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(SetSheetHeaderTitle(recorder, 2, L"Keys"), 7u);
  EXPECT_EQ(g_received.message, UINT{PSM_SETHEADERTITLEW});
  EXPECT_EQ(g_received.page, 2u);
  EXPECT_EQ(g_received.title, L"Keys");
  {
    // The pretence ends with this block. Each message overwrites the whole record, so the checks
    // below see the second call's values.
    const auto windows98 = PretendWindows98();
    EXPECT_EQ(SetSheetHeaderTitle(recorder, 3, L"Drive"), 8u);
  }
  EXPECT_EQ(g_received.message, UINT{PSM_SETHEADERTITLEA});
  EXPECT_EQ(g_received.page, 3u);
  EXPECT_EQ(g_received.title, L"Drive");
  DestroyWindow(recorder);
}

}  // namespace
}  // namespace orvelline
