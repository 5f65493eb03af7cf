#include "services/language/dialog_translation.h"

#include <prsht.h>

#include <atomic>
#include <utility>

#include "core/binding/common_controls.h"
#include "services/language/translator.h"

namespace orvelline {
namespace {

constexpr int kTitleSize = 256;
constexpr int kCreditsSize = 256;
constexpr int kGroupMargin = 3;

std::atomic<WNDPROC> g_translatingWndProcTarget{nullptr};

// Translates the page's caption and makes it the header title of the page at `index`. When the
// translation fails, the header title stays as it was.
void SetTitleFromPage(cTranslateDll& translator, HWND sheet, int index, HWND page) {
  char caption[kTitleSize] = "";
  GetWindowTextA(page, caption, kTitleSize);
  wchar_t title[kTitleSize] = {};
  if (translator.TranslateStr(title, kTitleSize, caption, 0, nullptr, true) <= 0) return;
  SetSheetHeaderTitle(sheet, index, title);
}

}  // namespace

int cTranslateDll::TranslateDialog(HWND window, bool skipLayout) {
  const cOwnerLock::Guard guard(lock, L"cTranslateDll::TranslateDialog");
  if (!skipLayout && setDialogLayout && module) setDialogLayout(window, rightToLeft);
  if (!Translates()) return kDialogNotTranslated;
  return translateDialogW(language, window);
}

bool TranslateDialog(HWND window) {
  cTranslateDll* translator = g_translator;
  return translator && translator->TranslateDialog(window, true) != kDialogNotTranslated;
}

bool TranslatePropertyPage(HWND page) {
  if (!TranslateDialog(page)) return false;
  HWND sheet = GetParent(page);
  const int index =
      static_cast<int>(SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0));
  if (index == -1) return false;
  SetTitleFromPage(*g_translator.load(), sheet, index, page);
  return true;
}

bool TranslatePropertySheet(HWND sheet) {
  if (!TranslateDialog(sheet)) return false;
  for (int index = 0;; ++index) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, index, 0));
    if (!page) break;
    SetTitleFromPage(*g_translator.load(), sheet, index, page);
  }
  return true;
}

LRESULT CALLBACK TranslatingWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    if (cTranslateDll* translator = g_translator) translator->TranslateDialog(window, false);
  }
  const WNDPROC target = g_translatingWndProcTarget;
  return target ? CallWindowProcW(target, window, message, wParam, lParam) : 0;
}

WNDPROC SetTranslatingWndProcTarget(WNDPROC target) {
  return g_translatingWndProcTarget.exchange(target);
}

bool ShowTranslatorInfo(HWND dialog, int groupId, int nameId, int emailId, int webId) {
  HWND group = GetDlgItem(dialog, groupId);
  if (!group) return false;
  cTranslateDll* translator = g_translator;
  if (translator && translator->getLastError() == CDll::kBound) {
    wchar_t credits[kCreditsSize] = {};
    bool found = false;
    const int result =
        translator->TranslateStr(credits, kCreditsSize, "TRANSLATOR_NAME", 0, &found, true);
    if (result != -1 && found) SetDlgItemTextW(dialog, nameId, credits);
    // A key that the language lacks would come back as itself, and is shown as nothing.
    for (const auto& [key, control] :
         {std::pair{"TRANSLATOR_EMAIL", emailId}, std::pair{"TRANSLATOR_WEB", webId}}) {
      if (translator->TranslateStr(credits, kCreditsSize, key, 0, &found, true) == -1 || !found) {
        credits[0] = 0;
      }
      SetDlgItemTextW(dialog, control, credits);
    }
    return true;
  }
  ShowWindow(group, SW_HIDE);
  RECT groupBounds{};
  RECT dialogBounds{};
  GetWindowRect(group, &groupBounds);
  GetWindowRect(dialog, &dialogBounds);
  SetWindowPos(dialog, nullptr, 0, 0, dialogBounds.right - dialogBounds.left,
               groupBounds.top + kGroupMargin - dialogBounds.top, SWP_NOMOVE | SWP_NOZORDER);
  return false;
}

}  // namespace orvelline
