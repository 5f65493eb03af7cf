// The auto-mount check box and drive list that the page procedures serve when a dialog has them,
// shown with a dialog of the test's own.
#include <windows.h>

#include <prsht.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/binding/common_controls.h"
#include "core/text/bounded_text.h"
#include "resources/ids.h"
#include "shellext/pages/container_info.h"
#include "shellext/pages/container_pages.h"
#include "shellext/product/product_link.h"
#include "tests/shellext/exchange_files.h"
#include "tests/shellext/installed_family.h"
#include "tests/shellext/pages/page_fixtures.h"
#include "tests/support/message_boxes.h"

namespace orvelline {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

std::vector<std::wstring> Entries(HWND list) {
  std::vector<std::wstring> entries;
  const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // CB_GETLBTEXT is not told the size of the buffer, so entries must have at most 15 characters.
    // Drive entries such as K: have two.
    wchar_t text[16] = {};
    SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    entries.emplace_back(text);
  }
  return entries;
}

std::vector<std::wstring> FreeFromD(DWORD offered = 0) {
  std::vector<std::wstring> free;
  // Bit n stands for the letter n places after A: D is bit 3, K is bit 10. A used letter is left
  // out unless `offered` has its bit, and A to C are not looked at, whatever the masks say.
  const DWORD used = GetLogicalDrives();
  for (wchar_t letter = L'D'; letter <= L'Z'; ++letter) {
    if (!(used & (1u << (letter - L'A'))) || (offered & (1u << (letter - L'A'))))
      free.push_back(std::wstring(1, letter) + L':');
  }
  return free;
}

class AutoMountControls : public MainProgramInstalled {
 protected:
  void SetUp() override {
    MainProgramInstalled::SetUp();
    container = scratch.File(L"box.qoc", std::string(512, '\0'));
  }

  // A sheet with one page of the test's dialog, served by `procedure`.
  HWND Open(ContainerPageData& block, DLGPROC procedure = ContainerPageDlgProc) {
    // Both paths must be in the block before the sheet is made, because the page asks the main
    // program about the container as it opens.
    StrCopyW(block.program, mainProgram->Path().c_str(), MAX_PATH, Terminator::kForce);
    StrCopyW(block.container, container.c_str(), MAX_PATH, Terminator::kForce);
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.hInstance = GetModuleHandleW(nullptr);
    page.pszTemplate = MAKEINTRESOURCEW(IDD_AUTO_MOUNT_TEST_PAGE);
    page.pfnDlgProc = procedure;
    // The page procedure finds its data here: WM_INITDIALOG hands it the page record, whose lParam
    // points to the block.
    page.lParam = reinterpret_cast<LPARAM>(&block);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // Being modeless, the sheet is returned at once instead of running until it is closed.
    // PSH_PROPSHEETPAGE says that ppsp points to page records, not to page handles.
    header.dwFlags = PSH_MODELESS | PSH_PROPSHEETPAGE;
    header.pszCaption = L"Properties";
    header.nPages = 1;
    header.ppsp = &page;
    sheet = reinterpret_cast<HWND>(PropertySheetAW(&header));
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, 0, 0));
  }
  void TearDown() override {
    if (sheet) DestroyWindow(sheet);
  }

  // Clears the page's check box as a click does.
  static void ClearAutoMountBox(HWND page) {
    const HWND box = GetDlgItem(page, IDC_AUTO_MOUNT);
    // BM_SETCHECK changes the box but sends no notice to its parent, so the page is told with a
    // WM_COMMAND of the test's own.
    SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_AUTO_MOUNT, BN_CLICKED),
                 reinterpret_cast<LPARAM>(box));
  }
  std::vector<std::wstring> LastArguments(size_t runs) const {
    // The question asked as the page opens is run 1, so the first Apply is run 2 and the next one
    // run 3.
    return mainProgram->WaitForRuns(runs).back().arguments;
  }

  std::wstring container;
  HWND sheet = nullptr;
};

TEST_F(AutoMountControls, ShowTheMainProgramsAnswerAndApplyWhatTheUserSets) {
  mainProgram->SetReply(ParamRecordBytes({"1", ParamText(L"K:\\")}));
  ContainerPageData block{};
  const HWND page = Open(block);
  const HWND box = GetDlgItem(page, IDC_AUTO_MOUNT);
  const HWND list = GetDlgItem(page, IDC_DRIVE_LIST);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(IsWindowEnabled(list));
  EXPECT_THAT(Entries(list), ElementsAreArray(FreeFromD()));
  EXPECT_EQ(TextOf(list), L"K:");
  EXPECT_EQ(TextOf(GetDlgItem(page, IDC_DRIVE)), L"") << "the resource strings are the DLL's";

  // An Apply without any change still sends the setting as it is shown.
  SendMessageW(sheet, PSM_APPLY, 0, 0);
  EXPECT_THAT(LastArguments(2), ElementsAre(L"SetAutoMount", container, L"K:", L"ON"));

  ClearAutoMountBox(page);
  EXPECT_FALSE(IsWindowEnabled(list));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, 0x3021)));
  SendMessageW(sheet, PSM_APPLY, 0, 0);
  EXPECT_THAT(LastArguments(3), ElementsAre(L"SetAutoMount", container, L"K:", L"OFF"));
}

// The mounted-drive page applies the setting for its own drive, whichever the list shows.
TEST_F(AutoMountControls, OnTheDrivePageTellTheSheetOfAChangeAndApplyForThePagesDrive) {
  mainProgram->SetReply(ParamRecordBytes({"1", ParamText(L"K:\\")}));
  ContainerPageData block{};
  StrCopyW(block.drive, L"M:\\", MAX_PATH, Terminator::kForce);
  const HWND page = Open(block, DrivePageDlgProc);
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_AUTO_MOUNT), BST_CHECKED);
  EXPECT_EQ(TextOf(GetDlgItem(page, IDC_DRIVE_LIST)), L"K:");
  const HWND apply = GetDlgItem(sheet, 0x3021);
  // Opening the page is no change, so the button starts disabled. PSM_APPLY is sent to the sheet
  // directly and reaches the page all the same.
  EXPECT_FALSE(IsWindowEnabled(apply));
  SendMessageW(sheet, PSM_APPLY, 0, 0);
  EXPECT_THAT(LastArguments(2), ElementsAre(L"SetAutoMount", container, L"M:\\", L"ON"));

  ClearAutoMountBox(page);
  EXPECT_TRUE(IsWindowEnabled(apply));
  SendMessageW(sheet, PSM_APPLY, 0, 0);
  EXPECT_THAT(LastArguments(3), ElementsAre(L"SetAutoMount", container, L"M:\\", L"OFF"));
}

TEST_F(AutoMountControls, OfferTheAnsweredDriveEvenWhenItIsInUse) {
  struct Case {
    std::vector<std::string> answer;
    bool checked;
    std::wstring selected;
  };
  // C: is in use and below the list's first letter, yet it is selected because the answer names
  // it. M: comes without a backslash and is taken as well. A "1" without a drive counts as off,
  // like an empty answer, and the first free letter is selected; the test thus needs one free
  // letter from D on.
  for (const Case& c :
       {Case{{"0", ParamText(L"C:\\")}, false, L"C:"}, Case{{"1", ParamText(L"M:")}, true, L"M:"},
        Case{{"1", ""}, false, FreeFromD().at(0)}, Case{{}, false, FreeFromD().at(0)}}) {
    mainProgram->SetReply(ParamRecordBytes(c.answer));
    ContainerPageData block{};
    const HWND page = Open(block);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_AUTO_MOUNT) == BST_CHECKED, c.checked);
    const HWND list = GetDlgItem(page, IDC_DRIVE_LIST);
    EXPECT_EQ(IsWindowEnabled(list) != FALSE, c.checked);
    EXPECT_EQ(TextOf(list), c.selected);
    // The exchange leaves `sheet` null, so that TearDown does not destroy the last window again.
    DestroyWindow(std::exchange(sheet, nullptr));
  }
}

TEST_F(AutoMountControls, FillTheListWithFreeLettersAndThoseAskedFor) {
  ContainerPageData block{};
  const HWND page = Open(block);
  const HWND list = GetDlgItem(page, IDC_DRIVE_LIST);
  const DWORD z = 1u << (L'Z' - L'A');
  const DWORD c = 1u << (L'C' - L'A');
  // Z is bit 25 and is listed even when in use. C is bit 2 and is asked for too, but the list
  // begins at D, so the expected entries are those for Z alone.
  FillFreeDrives(page, z | c);
  EXPECT_THAT(Entries(list), ElementsAreArray(FreeFromD(z)));
  EXPECT_EQ(Entries(list).back(), L"Z:");
}

}  // namespace
}  // namespace orvelline
