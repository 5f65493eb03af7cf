/*
 * Runs the translation of dialogs, property pages and credits against real windows and a loaded
 * translation DLL, then reads the texts back from the controls. InitWith binds the fixture's
 * translator to a language file, and TakeDllLog gives the calls that reached the DLL since it was
 * last asked, so a test empties the log just before the step it checks. Messages to property
 * sheets are watched through a patched SendMessageW import that still passes them on. The expected
 * texts depend on the sample resources and the language files, so a change to either shows up
 * here.
 */
#include "services/language/dialog_translation.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/services/language/test_resources.h"
#include "tests/services/language/translator_fixture.h"
#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"

namespace orvelline {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// TRUE for WM_INITDIALOG lets the system set the default focus, and FALSE for the rest leaves the
// messages to the default dialog handling, so this procedure changes no text itself.
INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

// The sample dialog, made and destroyed around a test.
struct SampleDialog {
  SampleDialog()
      : window(CreateDialogParamW(ThisProgram(), MAKEINTRESOURCEW(IDD_SAMPLE), nullptr, PlainDialog,
                                  0)) {}
  ~SampleDialog() { DestroyWindow(window); }
  std::wstring Item(int id) const { return TextOf(GetDlgItem(window, id)); }
  HWND window;
};

// The header titles that the code sets, by page index.
struct HeaderTitles {
  std::vector<std::pair<WPARAM, std::wstring>> set;
  std::vector<UINT> sheetMessages;
};

// The returned patch must be kept in a variable, and titles must be declared before it, because
// the lambda writes to titles by reference for as long as the patch is in place.
auto WatchSheetMessages(HeaderTitles& titles) {
  return PATCH_IMPORT(ThisProgram(), SendMessageW,
                      [&titles](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
                        if (message == PSM_SETHEADERTITLEW) {
                          // The text is copied at once, since the pointer belongs to the sender
                          // and need only hold during the call.
                          titles.set.emplace_back(wParam, reinterpret_cast<const wchar_t*>(lParam));
                        }
                        // The range takes in PSM_SETHEADERTITLEW too, so a title is noted in both
                        // lists. The window is not looked at: a message counts if its number falls
                        // in the range, whoever it is for.
                        if (message >= PSM_SETCURSEL && message <= PSM_SETHEADERSUBTITLEW) {
                          titles.sheetMessages.push_back(message);
                        }
                        return REAL(SendMessageW)(window, message, wParam, lParam);
                      });
}

TEST_F(TranslatorTest, DialogsAreTranslatedAsAWhole) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  const SampleDialog dialog;
  TakeDllLog();
  EXPECT_TRUE(TranslateDialog(dialog.window));
  EXPECT_EQ(TextOf(dialog.window), L"Boîte exemple");
  EXPECT_EQ(dialog.Item(IDC_NAME), L"Nom :");
  EXPECT_EQ(dialog.Item(IDCANCEL), L"Annuler");
  // The free function leaves the layout alone.
  EXPECT_EQ(TakeDllLog(), "dialog");
}

TEST_F(TranslatorTest, ARightToLeftLanguageTurnsTheLayoutFirst) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"arabic.txt")));
  const SampleDialog dialog;
  TakeDllLog();
  EXPECT_GE(translator.TranslateDialog(dialog.window, false), 1);
  EXPECT_EQ(TakeDllLog(), "layout:rtl dialog");
  EXPECT_TRUE(GetWindowLongW(dialog.window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
  EXPECT_EQ(dialog.Item(IDCANCEL), L"إلغاء");
}

// Once its DLL is unloaded nothing of it may run: a layout call would jump into code that is gone.
// The language goes back first, and a translator loaded afresh holds neither the old language
// nor the old exports, so it leaves dialogs alone until it is bound again.
TEST_F(TranslatorTest, AnUnloadedDllIsNeverCalled) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"arabic.txt")));
  const SampleDialog dialog;
  const std::wstring dllPath = translator.getPath();
  TakeDllLog();
  static_cast<CDll&>(translator).Unload();
  // A null handle means that the last reference to the module is gone, so the next call runs with
  // the DLL truly out of the process.
  ASSERT_EQ(GetModuleHandleW(L"vocaset2.dll"), nullptr);
  EXPECT_EQ(translator.TranslateDialog(dialog.window, false), kDialogNotTranslated);
  static_cast<CDll&>(translator)
      .Load(SearchOrder::kAltered, dllPath.c_str(), nullptr, Report::kSilent);
  EXPECT_EQ(translator.getLastError(), CDll::kBound);
  EXPECT_EQ(translator.TranslateDialog(dialog.window, false), kDialogNotTranslated);
  // The log spans everything since the unload: reset and shutdown come from letting go, startup
  // from the fresh load. The two refused TranslateDialog calls add no entry, which shows that they
  // never reached the DLL.
  EXPECT_EQ(TakeDllLog(), "reset:1 shutdown startup");

  // A load over a bound DLL lets go of it the same way.
  ASSERT_TRUE(translator.Init(DllFolder().c_str(), kProduct, L"Orvelline", true));
  TakeDllLog();
  EXPECT_TRUE(translator.Load(SearchOrder::kAltered, dllPath.c_str(), nullptr, Report::kSilent));
  EXPECT_EQ(translator.TranslateDialog(dialog.window, false), kDialogNotTranslated);
  EXPECT_FALSE(translator.IsRightToLeft());
  EXPECT_EQ(TakeDllLog(), "reset:1 shutdown startup");
  // The dialog was made before the first unload and still has its template's caption, so none of
  // the refused calls changed it.
  EXPECT_EQ(TextOf(dialog.window), L"Sample dialog");
}

TEST_F(TranslatorTest, WithoutALanguageDialogsAndPagesStayAsTheyAre) {
  EXPECT_FALSE(InitWith(L"Orvelline.txt", ""));
  const SampleDialog dialog;
  HeaderTitles titles;
  const auto watch = WatchSheetMessages(titles);
  EXPECT_EQ(translator.TranslateDialog(dialog.window, false), kDialogNotTranslated);
  EXPECT_FALSE(TranslateDialog(dialog.window));
  EXPECT_FALSE(TranslatePropertyPage(dialog.window));
  EXPECT_THAT(titles.sheetMessages, IsEmpty());
  EXPECT_EQ(dialog.Item(IDCANCEL), L"Cancel");
}

// A modeless sheet of two sample pages.
HWND SampleSheet() {
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.hInstance = ThisProgram();
  page.pszTemplate = MAKEINTRESOURCEW(IDD_PAGE);
  page.pfnDlgProc = PlainDialog;
  // Both pages share one template and so one caption; only the page index tells their titles
  // apart.
  PROPSHEETPAGEW pages[] = {page, page};
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // PSH_PROPSHEETPAGE makes ppsp an array of page structures instead of handles, and PSH_MODELESS
  // makes PropertySheetW return the sheet's window at once instead of running until it closes. The
  // local array is enough because the pages are created from it within the call.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
  header.pszCaption = L"Sheet";
  header.nPages = 2;
  header.ppsp = pages;
  return reinterpret_cast<HWND>(PropertySheetW(&header));
}

TEST_F(TranslatorTest, PagesGetTheirTranslatedCaptionAsHeaderTitle) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  HeaderTitles titles;
  const auto watch = WatchSheetMessages(titles);
  HWND sheet = SampleSheet();
  ASSERT_NE(sheet, nullptr);
  HWND first = PropSheet_GetCurrentPageHwnd(sheet);
  EXPECT_TRUE(TranslatePropertyPage(first));
  EXPECT_EQ(TextOf(GetDlgItem(first, IDC_NAME)), L"Nom :");
  const std::pair<WPARAM, std::wstring> firstTitle{0, L"Page exemple"};
  EXPECT_THAT(titles.set, ElementsAre(firstTitle));

  // Only the pages that have been shown have windows.
  titles.set.clear();
  EXPECT_TRUE(TranslatePropertySheet(sheet));
  // The sheet opened on page 0 and was never turned, so page 1 has no window and index 1 does not
  // appear.
  EXPECT_THAT(titles.set, ElementsAre(firstTitle));
  DestroyWindow(sheet);
}

// The page's caption becomes "Seite", whose own translation does not fit the title's buffer.
TEST_F(TranslatorTest, AFailedTitleTranslationLeavesTheHeaderTitle) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt",
                       "\"Sample page\"=\"Seite\"\n\"Seite\"=\"" + std::string(300, 'S') + "\"\n"));
  HeaderTitles titles;
  const auto watch = WatchSheetMessages(titles);
  HWND sheet = SampleSheet();
  ASSERT_NE(sheet, nullptr);
  // The page itself still counts as translated; only the title is given up.
  EXPECT_TRUE(TranslatePropertyPage(PropSheet_GetCurrentPageHwnd(sheet)));
  EXPECT_THAT(titles.set, IsEmpty());
  DestroyWindow(sheet);
}

TEST_F(TranslatorTest, TheTranslatingProcedureTranslatesNewWindows) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  // Language and target are set before the window exists, because CreateWindowExW delivers the
  // creation messages before it returns.
  EXPECT_EQ(SetTranslatingWndProcTarget(DefWindowProcW), nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = TranslatingWndProc;
  windowClass.hInstance = ThisProgram();
  windowClass.lpszClassName = L"TranslatedWindow";
  ASSERT_TRUE(RegisterClassW(&windowClass));
  HWND window = CreateWindowExW(0, L"TranslatedWindow", L"Hello", WS_OVERLAPPED, 0, 0, 50, 50,
                                nullptr, nullptr, ThisProgram(), nullptr);
  EXPECT_EQ(TextOf(window), L"Bonjour");
  DestroyWindow(window);
}

TEST_F(TranslatorTest, TheTranslatorsCreditsAreShownWithALanguage) {
  ASSERT_TRUE(InitWith(L"Orvelline.txt", LanguageFile(L"french.txt")));
  const SampleDialog dialog;
  EXPECT_TRUE(ShowTranslatorInfo(dialog.window, IDC_GROUP, IDC_TRANSLATOR, IDC_EMAIL, IDC_WEB));
  EXPECT_EQ(dialog.Item(IDC_TRANSLATOR), L"Odile Marchal");
  EXPECT_EQ(dialog.Item(IDC_EMAIL), L"odile@example.org");
  EXPECT_EQ(dialog.Item(IDC_WEB), L"https://example.org/odile");

  // A language without credits shows none, rather than the keys.
  folder.File(L"bare.txt", "\"Hello\"=\"Salut\"\n");
  ASSERT_TRUE(translator.LoadLanguage(folder.Path(L"bare.txt").c_str()));
  EXPECT_TRUE(ShowTranslatorInfo(dialog.window, IDC_GROUP, IDC_TRANSLATOR, IDC_EMAIL, IDC_WEB));
  // Both items still held the French credits, so an empty text proves that they were cleared and
  // not just skipped.
  EXPECT_EQ(dialog.Item(IDC_EMAIL), L"");
  EXPECT_EQ(dialog.Item(IDC_WEB), L"");
}

TEST(TranslatorCredits, WithoutATranslatorTheGroupGoes) {
  const SampleDialog dialog;
  // IsWindowVisible is false for a control whose parent is hidden, so without this the check on
  // the group would pass by itself.
  ShowWindow(dialog.window, SW_SHOW);
  RECT group{};
  // Both rectangles are in screen coordinates and the group's is taken before the call, so they
  // compare directly: a group whose top is at 400 leaves a dialog that ends at 403.
  GetWindowRect(GetDlgItem(dialog.window, IDC_GROUP), &group);
  EXPECT_FALSE(ShowTranslatorInfo(dialog.window, IDC_GROUP, IDC_TRANSLATOR, IDC_EMAIL, IDC_WEB));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog.window, IDC_GROUP)));
  RECT shortened{};
  GetWindowRect(dialog.window, &shortened);
  EXPECT_EQ(shortened.bottom, group.top + 3);
  EXPECT_FALSE(ShowTranslatorInfo(dialog.window, 4321, IDC_TRANSLATOR, IDC_EMAIL, IDC_WEB));
}

}  // namespace
}  // namespace orvelline
