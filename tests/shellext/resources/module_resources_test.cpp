// The resources of the built DLL, read as the loader and the dialog manager read them.

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/memory/owned.h"
#include "resources/ids.h"
#include "tests/support/loaded_module.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

using testing::UnorderedElementsAre;

// The holder stays empty if the load fails, so the tests assert it before they read anything.
class ModuleResources : public testing::Test {
 protected:
  // Only the resources, without running the module's code.
  const ModuleHolder module{
      LoadLibraryExW(LoadedModule::BuiltPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)};
};

TEST_F(ModuleResources, HoldEveryTextUnderItsId) {
  const struct {
    UINT id;
    const wchar_t* text;
  } kTexts[] = {
      {IDS_WIPE_MOVE, L"Move with source &wiping"},
      {IDS_DISMOUNT, L"&Dismount"},
      {IDS_DECRYPT_FOLDER, L"D&ecrypt folder"},
      {IDS_WIPE_DELETE, L"&Delete with wiping"},
      {IDS_ADD_TO, L"&Add to %s"},
      {IDS_ENCRYPT_ARCHIVE, L"&Encrypt with Pelloquin"},
      {IDS_SEND, L"&Encrypt by Public Key and Send"},
      {IDS_ARCHIVE_SUBMENU, L"Orvelline &Archive"},
      {IDS_MAKE_SFX, L"Make &Self Extracted"},
      {IDS_DECRYPT_HERE, L"Decrypt &Here"},
      {IDS_ENCRYPT_FOLDER, L"&Encrypt with Orvelline"},
      {IDS_WIPE_FREE_SPACE, L"&Wipe free space with Tevrin"},
      {IDS_HELP_ADD_TO, L"Pelloquin: Add files to encrypted archive"},
      {IDS_HELP_ENCRYPT_ARCHIVE, L"Pelloquin:: Encrypt single file."},
      {IDS_HELP_ADD_TO_EXE, L"Add files to executable archive."},
      {IDS_HELP_SEND, L"Pelloquin: Choose public key, encrypt files and send result archive"},
      {IDS_HELP_WIPE_MOVE, L"Tevrin: Move files to destination location and wipe source."},
      {IDS_HELP_WIPE_DELETE, L"Wipe files. Additional options are allowed."},
      {IDS_HELP_WIPE_FREE_SPACE, L"Wipe free space on the drive. Additional options are allowed."},
      {IDS_HELP_DISMOUNT, L"Orvelline: Dismount the virtual drive."},
      {IDS_HELP_DECRYPT_FOLDER, L"Orvelline: Decrypt folder"},
      {IDS_FILE_OPEN_ERROR, L"File open error"},
      {IDS_FILE_READ_ERROR, L"File read error"},
      {IDS_READ_ONLY_SUFFIX, L" (Read only)"},
      {IDS_NOT_MOUNTED, L"Not mounted"},
      {IDS_MY_COMPUTER, L"My computer"},
      {IDS_FROM_COMPUTER, L"From '%s' computer"},
      {IDS_CONTAINER_PAGE_TITLE, L"Orvelline"},
      {IDS_ARCHIVE_PAGE_TITLE, L"Pelloquin"},
      {IDS_COLUMN_FIELD, L"Field"},
      {IDS_COLUMN_VALUE, L"Value"},
      {IDS_HEADER_UNREADABLE, L"Header is corrupted or encrypted"},
  };
  ASSERT_TRUE(module);
  for (const auto& [id, text] : kTexts) {
    // With a buffer size of 0, LoadStringW stores a pointer to the text inside the resource
    // instead of copying it. That text has no terminator, so the returned length must bound it. A
    // missing id gives length 0 and compares as an empty string.
    const wchar_t* stored = nullptr;
    const int length = LoadStringW(module.Get(), id, reinterpret_cast<wchar_t*>(&stored), 0);
    EXPECT_EQ(std::wstring(stored ? stored : L"", length), text) << "string " << id;
  }
  // The menu reads its help texts as char text, straight from the table.
  char narrow[80] = "";
  // The size is in bytes, and the call converts the stored UTF-16 text to the ANSI code page.
  EXPECT_GT(LoadStringA(module.Get(), IDS_HELP_DISMOUNT, narrow, sizeof narrow), 0);
  EXPECT_STREQ(narrow, "Orvelline: Dismount the virtual drive.");
}

TEST_F(ModuleResources, HoldMenuBitmapsOfSixteenPixels) {
  ASSERT_TRUE(module);
  for (const int id : {IDB_ARCHIVE, IDB_WIPE, IDB_PRODUCT}) {
    const BitmapHolder bitmap(LoadBitmapA(module.Get(), MAKEINTRESOURCEA(id)));
    // Stops at the first bitmap that does not load, since the size checks below need a valid
    // handle.
    ASSERT_TRUE(bitmap) << "bitmap " << id;
    BITMAP description{};
    ASSERT_TRUE(GetObjectW(bitmap.Get(), sizeof description, &description));
    EXPECT_EQ(description.bmWidth, 16) << "bitmap " << id;
    EXPECT_EQ(description.bmHeight, 16) << "bitmap " << id;
  }
}

// The sizes of the images in an icon resource, as the loader chooses among them.
std::vector<int> IconSizes(HMODULE module, int id) {
#pragma pack(push, 2)
  // Mirrors one entry of the stored icon directory, which takes 14 bytes. With default packing the
  // DWORD would pad it to 16, and the second entry would be read two bytes too late.
  struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD imageId;
  };
  // The header takes 6 bytes and the entries follow at once, which also depends on the packing.
  // `entries` declares one element, but `count` says how many really follow.
  struct Group {
    WORD reserved, type, count;
    GroupEntry entries[1];
  };
#pragma pack(pop)
  static_assert(sizeof(GroupEntry) == 14);
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_GROUP_ICON);
  // An empty list fails the caller's comparison, so a missing icon needs no check of its own.
  if (!found) return {};
  // The pointer leads into the loaded module and stays valid as long as the module does; nothing
  // is freed.
  const auto* group = static_cast<const Group*>(LockResource(LoadResource(module, found)));
  std::vector<int> sizes;
  for (int i = 0; i < group->count; ++i) {
    const GroupEntry& entry = group->entries[i];
    EXPECT_EQ(entry.width, entry.height);
    EXPECT_EQ(entry.bitCount, 32);
    // The directory stores a width in one byte, where 0 stands for 256, so an image of that size
    // would show up here as 0.
    sizes.push_back(entry.width);
  }
  return sizes;
}

TEST_F(ModuleResources, HoldPageIconsInThreeSizes) {
  ASSERT_TRUE(module);
  for (const int id : {IDI_CONTAINER, IDI_ARCHIVE}) {
    // The directory is read because LoadImageW scales another image when the wanted size is
    // absent, and so cannot prove which sizes are stored. The order is free, but a fourth size
    // fails.
    EXPECT_THAT(IconSizes(module.Get(), id), UnorderedElementsAre(16, 32, 48)) << "icon " << id;
    for (const int size : {16, 32}) {
      const IconHolder icon(static_cast<HICON>(
          LoadImageW(module.Get(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
      EXPECT_TRUE(icon) << "icon " << id << " at " << size;
    }
  }
}

// The values index kKinds, so both lists must keep the same order.
enum class Kind { kIcon, kText, kGroup, kButton, kList };

// By Kind: the window class and the style bits that make a control of that kind.
const struct KindTraits {
  const wchar_t* className;
  // Control types are numbers inside the masked bits, not single flags. SS_LEFT and BS_PUSHBUTTON
  // are 0, so only masking and comparing for equality can recognise them.
  LONG typeMask;
  LONG type;
} kKinds[] = {
    {L"Static", SS_TYPEMASK, SS_ICON},
    {L"Static", SS_TYPEMASK, SS_LEFT},
    {L"Button", BS_TYPEMASK, BS_GROUPBOX},
    {L"Button", BS_TYPEMASK, BS_PUSHBUTTON},
    {L"SysListView32", LVS_TYPEMASK, LVS_REPORT},
};

struct Control {
  // Several controls of one dialog share -1, so only their place in the list tells them apart.
  int id;
  Kind kind;
  const wchar_t* text;
  RECT position;  // x, y, width, height in dialog units
};

struct Template {
  int id;
  SIZE size;
  // Listed in the order of the template, because the test walks the child windows in step with
  // this list.
  std::vector<Control> controls;
};

// Must change together with the dialog templates: position, text, kind, id and order are all
// compared. The numbers are dialog units, so they hold for whatever font the dialog gets.
const Template kDialogs[] = {
    {IDD_CONTAINER_PAGE,
     {232, 170},
     {
         {IDC_PAGE_ICON, Kind::kIcon, L"", {9, 8, 21, 20}},
         {IDC_PATH, Kind::kText, L"", {71, 15, 150, 8}},
         {-1, Kind::kGroup, L"Container information", {6, 45, 218, 68}},
         {-1, Kind::kText, L"Description:", {13, 58, 73, 8}},
         {IDC_DESCRIPTION, Kind::kText, L"", {93, 58, 124, 8}},
         {-1, Kind::kText, L"Algorithm:", {13, 72, 73, 8}},
         {IDC_ALGORITHM, Kind::kText, L"", {93, 72, 124, 8}},
         {-1, Kind::kText, L"Key generator:", {13, 86, 73, 8}},
         {IDC_KEY_GENERATOR, Kind::kText, L"", {93, 86, 124, 8}},
         {IDC_CHANGE, Kind::kButton, L"&Change...", {166, 95, 53, 14}},
         {-1, Kind::kGroup, L"Mount information", {6, 118, 218, 38}},
         {-1, Kind::kText, L"Drive:", {13, 129, 73, 8}},
         {IDC_DRIVE, Kind::kText, L"", {93, 129, 124, 8}},
         {-1, Kind::kText, L"Full access:", {13, 142, 73, 8}},
         {IDC_FULL_ACCESS, Kind::kText, L"", {93, 142, 124, 8}},
     }},
    {IDD_DRIVE_PAGE,
     {234, 133},
     {
         {-1, Kind::kIcon, L"", {12, 5, 21, 20}},
         {-1, Kind::kText, L"Quarne Orvelline Virtual Drive", {62, 11, 157, 8}},
         {-1, Kind::kGroup, L"Container information", {7, 48, 220, 72}},
         {-1, Kind::kText, L"File-container:", {14, 64, 63, 8}},
         {IDC_PATH, Kind::kText, L"", {86, 64, 136, 8}},
         {-1, Kind::kText, L"Description:", {14, 77, 63, 8}},
         {IDC_DESCRIPTION, Kind::kText, L"", {86, 77, 136, 8}},
         {-1, Kind::kText, L"Algorithm:", {14, 90, 63, 8}},
         {IDC_ALGORITHM, Kind::kText, L"", {86, 90, 136, 8}},
         {-1, Kind::kText, L"Key generator:", {14, 103, 63, 8}},
         {IDC_KEY_GENERATOR, Kind::kText, L"", {86, 103, 136, 8}},
     }},
    {IDD_ARCHIVE_PAGE,
     {232, 203},
     {
         {IDC_PAGE_ICON, Kind::kIcon, L"", {10, 6, 20, 20}},
         {IDC_PATH, Kind::kText, L"Quarne Pelloquin.plq", {59, 15, 163, 8}},
         {IDC_PROPERTIES, Kind::kList, L"", {8, 50, 215, 85}},
     }},
};

// Answers FALSE to every message, which leaves the handling to the dialog manager, so the controls
// keep exactly what the template gave them.
INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

// An empty result can mean an empty text or a failed call; a text beyond 255 characters would be
// cut.
std::wstring TextOf(HWND window) {
  wchar_t text[256] = L"";
  GetWindowTextW(window, text, 256);
  return text;
}

// The room that a text needs in the control's own font, on one line.
SIZE TextExtent(HWND control, const std::wstring& text, UINT format) {
  const HDC dc = GetDC(control);
  // A fresh device context carries the system font, whose widths would say nothing about the text
  // as the control draws it.
  const HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT room{};
  // DT_CALCRECT only grows the rectangle to the size of the text and draws nothing.
  DrawTextW(dc, text.c_str(), -1, &room, format | DT_CALCRECT | DT_SINGLELINE);
  // The control's font is taken out again before the context is given back.
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {room.right - room.left, room.bottom - room.top};
}

TEST_F(ModuleResources, HoldPageDialogsWithTheirControlsInPlaceAndNoTextClipped) {
  ASSERT_TRUE(module);
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_LISTVIEW_CLASSES};
  // The list view's window class must be registered first, or the dialog that contains one cannot
  // be created.
  InitCommonControlsEx(&classes);
  // Parent of the pages, created without WS_VISIBLE so that nothing appears on the screen. It is
  // declared before any page and so destroyed after it; the other way round, it would take the
  // page with it and leave a dead handle to destroy.
  const Holder<HWND, DestroyWindow> sheet(CreateWindowExW(
      0, L"Static", L"", WS_OVERLAPPEDWINDOW, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr));
  for (const Template& dialog : kDialogs) {
    SCOPED_TRACE(testing::Message() << "dialog " << dialog.id);
    const Holder<HWND, DestroyWindow> page(
        CreateDialogParamW(module.Get(), MAKEINTRESOURCEW(dialog.id), sheet.Get(), QuietDialog, 0));
    ASSERT_TRUE(page);
    RECT expected{0, 0, dialog.size.cx, dialog.size.cy};
    // The page converts the units itself, because the factor depends on its font. With base units
    // of 6 by 13, a page of 232 by 170 units becomes 348 by 276 pixels.
    MapDialogRect(page.Get(), &expected);
    RECT client{};
    GetClientRect(page.Get(), &client);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);

    // The first child is the first control of the template, and the following siblings keep the
    // template's order.
    HWND child = GetWindow(page.Get(), GW_CHILD);
    for (const Control& control : dialog.controls) {
      SCOPED_TRACE(testing::Message() << "control " << control.id << " "
                                      << testing::PrintToString(ToUtf8(control.text)));
      // A page with too few controls ends the test here, before the checks below use a null
      // window.
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(GetDlgCtrlID(child), control.id);
      // An icon control's text names its icon.
      if (control.kind != Kind::kIcon) EXPECT_EQ(TextOf(child), control.text);
      const LONG style = GetWindowLongW(child, GWL_STYLE);
      const KindTraits& traits = kKinds[static_cast<int>(control.kind)];
      EXPECT_EQ(ClassOf(child), traits.className);
      EXPECT_EQ(style & traits.typeMask, traits.type);
      EXPECT_TRUE(style & WS_VISIBLE);
      // The control exists even if its icon could not be loaded, so the icon is asked for
      // separately.
      if (control.kind == Kind::kIcon) EXPECT_NE(SendMessageW(child, STM_GETICON, 0, 0), 0);
      if (control.kind == Kind::kList) {
        EXPECT_TRUE(GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
      }

      // Position and size are converted apart, as the dialog manager does.
      RECT place = control.position;
      // Since `right` holds a width, it is rounded independently of `left`. At a horizontal base
      // unit of 7, x 6 and width 218 become 11 and 382 and end at 393, whereas the converted edge
      // 224 would give 392.
      MapDialogRect(page.Get(), &place);
      RECT actual{};
      GetWindowRect(child, &actual);
      // Turns both corners from screen coordinates into the page's own, in which the template's
      // positions are given.
      MapWindowPoints(nullptr, page.Get(), reinterpret_cast<POINT*>(&actual), 2);
      EXPECT_EQ(actual.left, place.left);
      EXPECT_EQ(actual.top, place.top);
      // An icon control takes the size of its icon.
      if (control.kind != Kind::kIcon) {
        EXPECT_EQ(actual.right - actual.left, place.right);
        EXPECT_EQ(actual.bottom - actual.top, place.bottom);
      }

      // Group boxes and buttons need some room beside their text for their frame.
      RECT margin{0, 0, control.kind == Kind::kText ? 0 : 4, 0};
      // Four horizontal units are one average character width. They are counted on both sides, so
      // "&Change..." has 53 - 8 = 45 units for its text.
      MapDialogRect(page.Get(), &margin);
      // Where SS_NOPREFIX is set, an '&' is drawn and needs room; elsewhere it only underlines the
      // next letter and is not counted.
      const SIZE need = TextExtent(child, control.text, style & SS_NOPREFIX ? DT_NOPREFIX : 0);
      EXPECT_LE(need.cx + 2 * margin.right, place.right);
      EXPECT_LE(need.cy, place.bottom);
      // Must come last in the loop, as the checks above all refer to the current child.
      child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr) << "more controls than the page should have";
  }
}

TEST_F(ModuleResources, ShowTextsOfFilesAsTheyAre) {
  ASSERT_TRUE(module);
  const Holder<HWND, DestroyWindow> sheet(CreateWindowExW(
      0, L"Static", L"", WS_OVERLAPPEDWINDOW, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr));
  const Holder<HWND, DestroyWindow> page(CreateDialogParamW(
      module.Get(), MAKEINTRESOURCEW(IDD_CONTAINER_PAGE), sheet.Get(), QuietDialog, 0));
  ASSERT_TRUE(page);
  // A path such as C:\R&D\box.qoc must not lose its '&' to a mnemonic.
  for (const int id :
       {IDC_PATH, IDC_DESCRIPTION, IDC_ALGORITHM, IDC_KEY_GENERATOR, IDC_DRIVE, IDC_FULL_ACCESS}) {
    // Without the style, the path would be shown as C:\RD\box.qoc with an underlined D. A missing
    // control fails too, because its style reads as 0.
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(page.Get(), id), GWL_STYLE) & SS_NOPREFIX) << id;
  }
}

}  // namespace
}  // namespace orvelline
