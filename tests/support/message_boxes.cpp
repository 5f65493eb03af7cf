/*
 * A hook on the calling thread sees messages after their window procedures have handled them, and
 * at WM_INITDIALOG records a message box and ends it with IDOK. Watchers on one thread are chained
 * through `outer`; only the outermost installs the hook, so a box is recorded once, by the watcher
 * in t_youngest.
 */
#include "tests/support/message_boxes.h"

#include <utility>

namespace orvelline {
namespace {

constexpr int kIconControl = 20;
constexpr int kTextControl = 0xFFFF;

thread_local MessageBoxes* t_youngest = nullptr;

bool IsMessageBox(HWND window) {
  return GetDlgItem(window, kTextControl) && !(GetWindowLongW(window, GWL_STYLE) & WS_CHILD) &&
         (GetDlgItem(window, kIconControl) || GetDlgItem(window, stc1));
}

}  // namespace

MessageBoxes::MessageBoxes()
    : outer(std::exchange(t_youngest, this)),
      hook(outer ? nullptr
                 : SetWindowsHookExW(WH_CALLWNDPROCRET, OnMessageHandled, nullptr,
                                     GetCurrentThreadId())) {}

MessageBoxes::~MessageBoxes() {
  // The inner watchers rely on this hook, so the outermost must be destroyed last.
  if (hook) UnhookWindowsHookEx(hook);
  t_youngest = outer;
}

std::vector<std::wstring> MessageBoxes::Texts() const {
  std::vector<std::wstring> texts;
  for (const ShownBox& box : shown) texts.push_back(box.text);
  return texts;
}

LRESULT MessageBoxes::OnMessageHandled(int code, WPARAM wParam, LPARAM lParam) {
  const auto* handled = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && handled->message == WM_INITDIALOG && IsMessageBox(handled->hwnd)) {
    HWND box = handled->hwnd;
    t_youngest->shown.push_back(
        {TextOf(box), TextOf(GetDlgItem(box, kTextControl)), GetWindow(box, GW_OWNER)});
    EndDialog(box, IDOK);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::wstring TextOf(HWND window) {
  // One more for the terminator: "abc" gets four characters, GetWindowTextW returns 3, and the
  // resize drops the fourth.
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  return text;
}

}  // namespace orvelline
