#include "services/ui/window_controls.h"

#include <commctrl.h>

#include <climits>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/memory/owned.h"
#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"
#include "tests/support/own_desktop.h"

namespace orvelline {
namespace {

using testing::ElementsAre;

constexpr int kItem = 10;

// A top-level window with controls in it, destroyed with them.
class WindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_USEREX_CLASSES |
                                                                         ICC_LISTVIEW_CLASSES |
                                                                         ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&classes);
  }

  ~WindowTest() override { DestroyWindow(window); }

  HWND Control(const wchar_t* windowClass, const wchar_t* text, int id = kItem, DWORD style = 0) {
    return CreateWindowExW(0, windowClass, text, WS_CHILD | style, 0, 0, 200, 100, window,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }

  HWND window = CreateWindowExW(0, L"STATIC", L"Owner", WS_OVERLAPPED, 0, 0, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
};

TEST_F(WindowTest, TextsAreReadWholeOrCutWithATerminator) {
  cWCS text(L"old");
  EXPECT_STREQ(GetWindowTextWCS(text, window), L"Owner");
  EXPECT_EQ(text.Length(), 5);
  EXPECT_STREQ(GetWindowTextPtr(text, Control(L"STATIC", L"", 11)), L"");
  EXPECT_EQ(text.Length(), 0);
  wchar_t buffer[3] = {L'#', L'#', L'#'};
  EXPECT_EQ(WindowGetText(window, buffer, 3), 2);

  Control(L"EDIT", L"A long text");
  std::fill(std::begin(buffer), std::end(buffer), L'#');
  EXPECT_EQ(GetDlgItemTextSafe(window, kItem, buffer, 0), 0);
  EXPECT_EQ(buffer[0], L'#');
  GetDlgItemTextSafe(window, kItem, buffer, 3);
  EXPECT_STREQ(buffer, L"A ");
}

TEST_F(WindowTest, ATemplateItemTakesItsValueOnlyOnce) {
  Control(L"STATIC", L"Size: %s");
  EXPECT_TRUE(SetDlgItemTextFmt(window, kItem, L"12 KB"));
  EXPECT_EQ(TextOf(GetDlgItem(window, kItem)), L"Size: 12 KB");
  SetDlgItemTextFmt(window, kItem, L"13 KB");
  EXPECT_EQ(TextOf(GetDlgItem(window, kItem)), L"13 KB");
  SetDlgItemTextMbs(window, kItem, nullptr);
  EXPECT_EQ(TextOf(GetDlgItem(window, kItem)), L"");
  SetDlgItemTextMbs(window, kItem, "caf\xC3\xA9");
  EXPECT_EQ(TextOf(GetDlgItem(window, kItem)), L"café");
}

TEST_F(WindowTest, AValueWithPercentSignsNeverBecomesAFormat) {
  HWND item = Control(L"STATIC", L"Done: %s");
  // Each of these left in the item would make the formatter read arguments that are not there.
  for (const wchar_t* value : {L"%s%s%s%s", L"100%", L"%d %I64d %P", L"%9", L"%%"}) {
    SetWindowTextW(item, value);
    EXPECT_TRUE(SetDlgItemTextFmt(window, kItem, L"value"));
    EXPECT_EQ(TextOf(item), L"value") << testing::PrintToString(std::wstring(value));
  }
  SetWindowTextW(item, L"%1 (%1), 50%%");
  SetDlgItemTextFmt(window, kItem, L"x");
  EXPECT_EQ(TextOf(item), L"x (x), 50%");
}

TEST_F(WindowTest, CheckBoxesAnswerThroughTheOwnersItems) {
  Control(L"BUTTON", L"Check", kItem, BS_AUTOCHECKBOX);
  AppContext context;
  context.ownerWindow = window;
  EXPECT_TRUE(CheckDlgItem(window, kItem, BST_CHECKED));
  EXPECT_TRUE(IsDlgItemChecked(context, kItem));
  CheckDlgItem(window, kItem, BST_UNCHECKED);
  EXPECT_FALSE(IsDlgItemChecked(context, kItem));
  EXPECT_FALSE(CheckDlgItem(window, 99, BST_CHECKED));
}

TEST(Menus, KeepTheirStatesWhenTheirTextChanges) {
  const MenuHolder menu(CreatePopupMenu());
  AppendMenuW(menu.Get(), MF_STRING | MF_CHECKED | MF_GRAYED, 41, L"First");
  AppendMenuW(menu.Get(), MF_STRING, 42, L"Second");
  MENUITEMINFOW data{};
  data.cbSize = sizeof data;
  data.fMask = MIIM_DATA;
  data.dwItemData = 0x1234;
  SetMenuItemInfoW(menu.Get(), 42, FALSE, &data);

  EXPECT_EQ(GetMenuItemData(menu.Get(), 1, true), 0x1234u);
  EXPECT_EQ(GetMenuItemData(menu.Get(), 99, false), 0u);
  EXPECT_TRUE(SetMenuItemText(menu.Get(), 0, true, L"Renamed"));
  wchar_t text[32] = {};
  EXPECT_TRUE(GetMenuItemText(menu.Get(), 41, false, text, 32));
  EXPECT_STREQ(text, L"Renamed");
  EXPECT_EQ(GetMenuState(menu.Get(), 41, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED),
            static_cast<UINT>(MF_CHECKED | MF_GRAYED));
}

TEST(Menus, RenameTheItemAtAPositionAndRefuseASeparator) {
  const MenuHolder menu(CreatePopupMenu());
  const HMENU submenu = CreatePopupMenu();
  AppendMenuW(submenu, MF_STRING, 7, L"Inner");
  AppendMenuW(menu.Get(), MF_STRING, 0, L"Open");
  AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu.Get(), MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(submenu), L"More");
  const BitmapHolder picture(CreateBitmap(8, 8, 1, 32, nullptr));
  AppendMenuW(menu.Get(), MF_BITMAP, 9, reinterpret_cast<const wchar_t*>(picture.Get()));
  const auto textAt = [&](UINT position) {
    wchar_t text[32] = {};
    GetMenuItemText(menu.Get(), position, true, text, 32);
    return std::wstring(text);
  };

  EXPECT_FALSE(SetMenuItemText(menu.Get(), 1, true, L"Renamed"));
  EXPECT_EQ(textAt(0), L"Open");
  EXPECT_EQ(GetMenuState(menu.Get(), 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);

  ASSERT_TRUE(SetMenuItemText(menu.Get(), 2, true, L"Further"));
  EXPECT_EQ(textAt(2), L"Further");
  EXPECT_EQ(GetSubMenu(menu.Get(), 2), submenu);
  EXPECT_EQ(GetMenuState(menu.Get(), 2, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(textAt(0), L"Open");

  // A picture item becomes a text item.
  ASSERT_TRUE(SetMenuItemText(menu.Get(), 3, true, L"Picture"));
  EXPECT_EQ(textAt(3), L"Picture");
  EXPECT_EQ(GetMenuState(menu.Get(), 9, MF_BYCOMMAND) & MF_BITMAP, 0u);

  EXPECT_FALSE(SetMenuItemText(menu.Get(), 4, true, L"Beyond"));
  EXPECT_EQ(GetMenuItemCount(menu.Get()), 4);
}

TEST_F(WindowTest, ExtendedComboBoxItemsAppendPastTheEnd) {
  HWND combo = Control(WC_COMBOBOXEXW, L"", kItem, CBS_DROPDOWNLIST);
  EXPECT_EQ(ComboExInsertItem(combo, -1, L"one", 0), 0);
  EXPECT_EQ(ComboExInsertItem(combo, -1, L"two", 2), 1);
  EXPECT_EQ(ComboExSetItem(combo, 2, L"three", 0), 2);
  EXPECT_NE(ComboExSetItem(combo, 0, L"first", 0), 0);
  wchar_t text[16] = {};
  ComboExGetItemText(combo, 0, text, 16);
  EXPECT_STREQ(text, L"first");
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  ComboExGetSelText(combo, text, 16);
  EXPECT_STREQ(text, L"three");
  COMBOBOXEXITEMW item{};
  item.mask = CBEIF_INDENT;
  item.iItem = 1;
  SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.iIndent, 2);
}

TEST_F(WindowTest, ListViewItemsKeepTextsAndParameters) {
  HWND list = Control(WC_LISTVIEWW, L"", kItem, LVS_REPORT);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  column.cx = 100;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.pszText = const_cast<wchar_t*>(L"name");
  SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));

  EXPECT_TRUE(ListSetItemText(list, 0, 1, L"value"));
  EXPECT_TRUE(ListSetItemParam(list, 0, 77));
  wchar_t text[16] = {};
  EXPECT_EQ(ListGetItemText(list, 0, 1, text, 16), 5);
  EXPECT_STREQ(text, L"value");
  EXPECT_EQ(ListGetItemParam(list, 0), 77);
  EXPECT_EQ(ListGetItemParam(list, 5), 0);
}

TEST_F(WindowTest, TreeViewItemsKeepTheirImagesUnlessAsked) {
  HWND tree = Control(WC_TREEVIEWW, L"");
  TVINSERTSTRUCTW insert{};
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<wchar_t*>(L"node");
  insert.item.iImage = 3;
  insert.item.iSelectedImage = 4;
  auto* node = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));

  EXPECT_TRUE(TreeSetItemParam(tree, node, 55, kKeepImage, kKeepImage));
  EXPECT_EQ(TreeGetItemParam(tree, node), 55);
  TVITEMW images{};
  images.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  images.hItem = node;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&images));
  EXPECT_EQ(images.iImage, 3);
  EXPECT_EQ(images.iSelectedImage, 4);
  TreeSetItemParam(tree, node, 56, 6, kKeepImage);
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&images));
  EXPECT_EQ(images.iImage, 6);
  EXPECT_EQ(images.iSelectedImage, 4);

  EXPECT_TRUE(TreeSetItemText(tree, node, L"renamed"));
  wchar_t text[16] = {};
  TreeGetItemText(tree, node, text, 16);
  EXPECT_STREQ(text, L"renamed");
  wchar_t root[5] = {};
  EXPECT_EQ(TreeGetItemText(nullptr, TVI_ROOT, root, 5), 1);
  EXPECT_STREQ(root, L"TVI_");
}

TEST(MouseClicks, AreLeftOrRightPressesAnywhereInAWindow) {
  for (UINT message :
       {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_NCLBUTTONDOWN,
        WM_NCLBUTTONDBLCLK, WM_NCRBUTTONDOWN, WM_NCRBUTTONDBLCLK}) {
    EXPECT_TRUE(IsMouseClickMessage(message)) << message;
  }
  for (UINT message :
       {WM_LBUTTONUP, WM_MBUTTONDOWN, WM_XBUTTONDOWN, WM_NCRBUTTONUP, WM_MOUSEMOVE}) {
    EXPECT_FALSE(IsMouseClickMessage(message)) << message;
  }
}

// Answers WM_PRINT by painting itself black with a red square at (20, 20) to (30, 30), and
// records the messages it gets.
std::vector<UINT> g_printMessages;
LRESULT CALLBACK Printable(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINT) {
    g_printMessages.push_back(message);
    const auto context = reinterpret_cast<HDC>(wParam);
    RECT all{0, 0, 40, 40};
    FillRect(context, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const RECT square{20, 20, 30, 30};
    const Holder<HBRUSH, DeleteObject> red(CreateSolidBrush(RGB(255, 0, 0)));
    FillRect(context, &square, red.Get());
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(PrintWindowTo, PaintsTheWindowDirectlyOrThroughABitmap) {
  static_assert(WM_PRINT == 0x317);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = Printable;
  windowClass.lpszClassName = L"Printable";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, L"Printable", L"", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr,
                                nullptr, nullptr);
  HDC screen = GetDC(nullptr);
  const MemoryDcHolder target(CreateCompatibleDC(screen));
  const BitmapHolder bitmap(CreateCompatibleBitmap(screen, 40, 40));
  ReleaseDC(nullptr, screen);
  SelectObject(target.Get(), bitmap.Get());
  PatBlt(target.Get(), 0, 0, 40, 40, WHITENESS);

  EXPECT_TRUE(PrintWindowTo(target.Get(), 0, 0, window, 0, 0, -1, -1));
  EXPECT_EQ(GetPixel(target.Get(), 5, 5), RGB(0, 0, 0));
  PatBlt(target.Get(), 0, 0, 40, 40, WHITENESS);
  EXPECT_TRUE(PrintWindowTo(target.Get(), 20, 20, window, 0, 0, 10, 10));
  EXPECT_EQ(GetPixel(target.Get(), 25, 25), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(target.Get(), 5, 5), RGB(255, 255, 255));
  EXPECT_EQ(g_printMessages.size(), 2u);

  // A part away from the window's corner is painted before it is copied.
  PatBlt(target.Get(), 0, 0, 40, 40, WHITENESS);
  EXPECT_TRUE(PrintWindowTo(target.Get(), 0, 0, window, 20, 20, 10, 10));
  EXPECT_EQ(GetPixel(target.Get(), 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(target.Get(), 15, 15), RGB(255, 255, 255));
  EXPECT_FALSE(PrintWindowTo(target.Get(), 0, 0, window, -5, 0, 10, 10));
  DestroyWindow(window);
}

TEST_F(WindowTest, TextWidthsGrowWithTheText) {
  EXPECT_EQ(GetTextWidth(window, L""), 0);
  EXPECT_GT(GetTextWidth(window, L"WWWW"), GetTextWidth(window, L"W"));
}

TEST(WaitCursor, PutsTheOldCursorBack) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  {
    WaitCursor wait;
    SetCursorKeepOld(wait, IDC_WAIT);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(wait.previousCursor, arrow);
  }
  EXPECT_EQ(GetCursor(), arrow);
}

bool RefuseSecond(HWND, void* context) {
  return ++*static_cast<int*>(context) < 2;
}

// The walks below run among the test's own windows alone; see own_desktop.h for why.
TEST(TopLevelWindows, AreFoundByTheStartOfTheirTitle) {
  ASSERT_TRUE(OnADesktopOfItsOwn([] {
    std::vector<HWND> windows;
    for (const wchar_t* title : {L"Prefix one", L"Prefix two", L"xPrefix"}) {
      windows.push_back(CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(ForEachWindowWithTitlePrefix(L"Prefix", nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(ForEachWindowWithTitlePrefix(L"Prefix", nullptr, nullptr, "Static"), 2);
    EXPECT_EQ(ForEachWindowWithTitlePrefix(L"Prefix", nullptr, nullptr, "Button"), 0);
    int calls = 0;
    EXPECT_EQ(ForEachWindowWithTitlePrefix(L"Prefix", RefuseSecond, &calls, nullptr), -1);
    EXPECT_EQ(calls, 2);
    for (HWND window : windows) DestroyWindow(window);
  }));
}

// More windows than the walk first makes room for in its record of those it met.
TEST(TopLevelWindows, AreAllFoundAmongMany) {
  ASSERT_TRUE(OnADesktopOfItsOwn([] {
    std::vector<HWND> windows;
    for (int i = 0; i < 150; ++i) {
      windows.push_back(CreateWindowExW(0, L"STATIC", (L"Many " + std::to_wstring(i)).c_str(),
                                        WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                        nullptr));
    }
    EXPECT_EQ(ForEachWindowWithTitlePrefix(L"Many", nullptr, nullptr, "Static"), 150);
    for (HWND window : windows) DestroyWindow(window);
  }));
}

bool DestroyIt(HWND window, void* calls) {
  ++*static_cast<int*>(calls);
  return DestroyWindow(window);
}

// Windows of other programs come and go while the walk runs. One that goes while the walk stands
// on it has no next window any more, and the windows after it are still found. Here the walk's
// own callback destroys each window, and it is gone before the walk takes its next step.
TEST(TopLevelWindows, AWindowThatGoesDuringTheWalkDoesNotEndIt) {
  ASSERT_TRUE(OnADesktopOfItsOwn([] {
    for (const wchar_t* title : {L"Going one", L"Going two", L"Going three"}) {
      CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                      nullptr);
    }
    int calls = 0;
    EXPECT_EQ(ForEachWindowWithTitlePrefix(L"Going", DestroyIt, &calls, "Static"), 3);
    EXPECT_EQ(calls, 3);
  }));
}

// A window can go away between being found and being read; its title is then not the one that
// the window before it had.
TEST(TopLevelWindows, AWindowWhoseTitleCannotBeReadDoesNotMatch) {
  ASSERT_TRUE(OnADesktopOfItsOwn([] {
    // The one that goes lies between two others, so that the walk meets it after one of them in
    // either direction.
    std::vector<HWND> windows;
    for (const wchar_t* title : {L"Gone first", L"Gone gone", L"Gone last"}) {
      windows.push_back(CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                        nullptr, nullptr, nullptr));
    }
    {
      const auto vanishing =
          PATCH_IMPORT(ThisProgram(), GetWindowTextW, [&](HWND window, wchar_t* text, int size) {
            return window == windows[1] ? FailWith(ERROR_INVALID_WINDOW_HANDLE, 0)
                                        : REAL(GetWindowTextW)(window, text, size);
          });
      EXPECT_EQ(ForEachWindowWithTitlePrefix(L"Gone", nullptr, nullptr, "Static"), 2);
    }
    for (HWND window : windows) DestroyWindow(window);
  }));
}

TEST(ProcessLayout, IsReadAndSetAtRunTime) {
  EXPECT_FALSE(IsRtlLayout());
  EXPECT_TRUE(CallSetProcessDefaultLayout(1));
  DWORD layout = 0;
  EXPECT_TRUE(CallGetProcessDefaultLayout(&layout));
  EXPECT_EQ(layout, static_cast<DWORD>(LAYOUT_RTL));
  EXPECT_TRUE(IsRtlLayout());
  EXPECT_TRUE(CallSetProcessDefaultLayout(0));
  EXPECT_FALSE(IsRtlLayout());
}

TEST(ProcessLayout, IsUnknownWithoutTheFunction) {
  const HiddenExport hidden(ThisProgram(), "GetProcessDefaultLayout");
  DWORD layout = 7;
  EXPECT_FALSE(CallGetProcessDefaultLayout(&layout));
  EXPECT_FALSE(IsRtlLayout());
}

// Answers kEcho with its second parameter, which may be wider than 32 bits.
constexpr UINT kEcho = WM_APP;
LRESULT CALLBACK Echo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return message == kEcho ? lParam : DefWindowProcW(window, message, wParam, lParam);
}

TEST(Messages, AreCutTo32Bits) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = Echo;
  windowClass.lpszClassName = L"Echo";
  ASSERT_TRUE(RegisterClassW(&windowClass));
  HWND echo =
      CreateWindowExW(0, L"Echo", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const struct {
    LPARAM answer;
    int low;
  } cases[] = {
      {3, 3},
      {LPARAM{0x1'0000'0005}, 5},
      {LPARAM{0xFFFF'FFFF}, -1},
      {LPARAM{0x7FFF'FFFF'8000'0000}, INT_MIN},
      {-2, -2},
  };
  for (const auto& [answer, low] : cases) {
    EXPECT_EQ(SendMessageInt(echo, kEcho, 0, answer), low) << std::hex << answer;
    EXPECT_EQ(SendMessageInt2(echo, nullptr, kEcho, 0, answer), low) << std::hex << answer;
  }
  DestroyWindow(echo);
}

}  // namespace
}  // namespace orvelline
