// The pages as the shell gets them from the built module: for which selections, what they show,
// and what they leave behind.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "resources/ids.h"
#include "tests/shellext/exchange_files.h"
#include "tests/shellext/installed_family.h"
#include "tests/shellext/pages/page_sheet.h"
#include "tests/support/import_patch.h"
#include "tests/support/message_boxes.h"
#include "tests/support/stand_in_bus.h"

namespace orvelline {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// A container header of either layout, with the fields that the pages read.
struct Header {
  // The tag decides how Bytes lays the fields out: "OV_KeyGenID" gives UTF-16 texts and the wide
  // offsets, any other tag the ansi ones. The tests fill this struct by position, as in
  // {"RE_KeyGenID", true, L"x", L"gone", 3}, so the order of the fields matters.
  std::string tag = "OV_KeyGenID";
  // The wide tag is read without a signature too, but a "CryptedDisk" header without one is shown
  // as corrupted or encrypted.
  bool signature = true;
  std::wstring owner;  // none when empty
  std::wstring description;
  uint32_t algorithm = 0;
  uint32_t keyGenerator = 0;

  std::string Bytes() const {
    std::string bytes(512, '\0');
    const auto put = [&](size_t at, const std::string& piece) {
      // Clips a piece at the end of the 512 bytes. The offset itself must not exceed 512, or the
      // subtraction would wrap around.
      std::memcpy(bytes.data() + at, piece.c_str(), std::min(piece.size(), 512 - at));
    };
    const auto number = [&](size_t at, uint32_t value, size_t size) {
      std::memcpy(bytes.data() + at, &value, size);
    };
    // The mark in the first byte goes with an owner, so an empty owner gives a header that names
    // no computer.
    if (!owner.empty()) bytes[0] = 0x42;
    if (signature) put(3, "VARNE94 ");
    put(43, tag);
    if (tag == "OV_KeyGenID") {
      // The tag is already in place at 43, so a wide owner may have at most 14 characters: 15 + 2
      // * 14 = 43. A longer one would overwrite the tag.
      put(15, Utf16Bytes(owner));
      number(54, keyGenerator, 2);
      put(62, Utf16Bytes(description));
      // Written after the description, which therefore keeps at most 33 characters before its
      // bytes from 128 on are replaced: 62 + 2 * 33 = 128.
      number(128, algorithm, 4);
    } else {
      put(62, ToUtf8(description));
      put(256, ToUtf8(owner));
      number(496, algorithm, 4);
      number(500, keyGenerator, 4);
    }
    return bytes;
  }
};

Header Described(const std::wstring& description) {
  Header header;
  header.description = description;
  return header;
}

std::wstring ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  GetComputerNameW(name, &size);
  return name;
}

class PropertyPages : public InstalledFamily {
 protected:
  // The module's temporary files go into a folder of the test's own.
  void Install(const Installed& programs = {}) {
    InstalledFamily::Install(programs);
    temp = scratch.Folder(L"temp") + L'\\';
    // A shared_ptr<void> remembers how to delete the object it was given, so the fixture can keep
    // what UseTempFolder returns, and with it the redirection, without naming its type.
    useTemp.reset(new auto(UseTempFolder(Module().Handle(), temp)));
  }
  std::vector<std::wstring> TempFiles() const { return NamesIn(temp); }

  ComHolder<IShellPropSheetExt> Extension(IDataObject* selection) {
    // Goes the way of the shell: create the object, hand it the selection, ask it for the page
    // interface. The result of Initialize is not looked at, so a selection that gives no page
    // shows itself when the pages are asked for.
    auto object = Module().Create<IShellExtInit>();
    object->Initialize(nullptr, selection, nullptr);
    return As<IShellPropSheetExt>(object.Get());
  }
  ComHolder<IShellPropSheetExt> Extension(const std::vector<std::wstring>& names) {
    return Extension(FileDropObject(names).Get());
  }
  void RegisterNames() {
    // Algorithm 3 gets a name here. An id without a name is shown as UNDEFINED, such as key
    // generator 9 further down.
    maker.SetDword(L"Orvelline\\Algorithms\\a", L"AlgorithmID", 3);
    maker.SetText(L"Orvelline\\Algorithms\\a", L"DisplayName", L"Serpentine");
    // Key generator 4 has a name of its own once the table exists.
    maker.SetDword(L"Orvelline\\KeyGenerators\\k", L"KeyGenID", 7);
  }

  std::wstring temp;
  std::shared_ptr<void> useTemp;
};

TEST_F(PropertyPages, AddOnePageForASingleContainerArchiveOrMountedDrive) {
  Install();
  const std::wstring zeros(512, L'\0');
  // The extension is in capitals and must be recognised all the same.
  const std::wstring container = scratch.File(L"box.QOC", std::string(512, '\0'));
  const std::wstring folderContainer = scratch.File(L"docs.ovf", std::string(512, '\0'));
  const std::wstring mountFolder = scratch.Folder(L"mounted.qoc");
  const std::wstring mountedArchiveName = scratch.Folder(L"mounted.plq");
  const std::wstring archive = scratch.File(L"a.plq");
  // The first 259 characters name a container of their own.
  std::wstring longPath = scratch.Path(L"");
  // Fills the path up to MAX_PATH - 1 = 259 characters, the last four being ".qoc", and a
  // container is made under that name. With "\more.txt" added the path no longer fits a MAX_PATH
  // buffer. Cut to fit, it would name the existing container and wrongly give a page.
  longPath += std::wstring(MAX_PATH - 1 - longPath.size() - 4, L'x') + L".qoc";
  // Passes the path below the scratch folder; the + 1 skips the separator.
  scratch.File(longPath.substr(scratch.Path().size() + 1), std::string(512, '\0'));
  longPath += L"\\more.txt";
  StandInBus bus(Module().Handle());
  // Each mount pairs a drive or a folder, ending in a backslash, with its container. Two of the
  // folders are named like a container and like an archive, yet as mounts they must give the
  // mounted-drive page, not one for their extension.
  bus.SetMounts({{L"K:\\", container},
                 {mountFolder + L'\\', folderContainer},
                 {mountedArchiveName + L'\\', folderContainer}});
  const MessageBoxes boxes;

  struct Case {
    std::vector<std::wstring> names;
    const wchar_t* title;  // null: no page
    bool drivePage = false;
  };
  for (const Case& c : {
           Case{{container}, L"Orvelline"},
           Case{{folderContainer}, L"Orvelline"},
           Case{{mountFolder}, L"Orvelline", true},
           Case{{mountedArchiveName}, L"Orvelline", true},
           Case{{archive}, L"Pelloquin"},
           // A folder that only bears a container's or an archive's name is neither.
           Case{{scratch.Folder(L"plain.qoc")}, nullptr},
           Case{{scratch.Folder(L"plain.ovf")}, nullptr},
           Case{{scratch.Folder(L"plain.plq")}, nullptr},
           Case{{scratch.File(L"box.qoc.txt")}, nullptr},
           Case{{container, folderContainer}, nullptr},
           Case{{longPath}, nullptr},
           Case{{}, nullptr},
       }) {
    const std::wstring name = c.names.empty() ? L"(no list)" : c.names[0];
    const auto extension = Extension(c.names);
    PageSheet sheet(extension.Get());
    // Having no page to offer is a success for the shell, so S_OK is expected in the rows without
    // a title too.
    EXPECT_EQ(sheet.Result(), S_OK);
    ASSERT_EQ(sheet.Added(), c.title ? 1u : 0u) << ToUtf8(name);
    if (!c.title) continue;
    EXPECT_EQ(sheet.Title(), c.title) << ToUtf8(name);
    // One side is made a wstring so that the texts are compared and not the addresses of two
    // literals.
    if (c.title == std::wstring(L"Orvelline")) {
      // The mounted-drive page is known by its missing Change button. Its path is that of the
      // container behind the mount, not that of the selected folder.
      EXPECT_EQ(GetDlgItem(sheet.Page(), IDC_CHANGE) == nullptr, c.drivePage) << ToUtf8(name);
      EXPECT_EQ(sheet.Text(IDC_PATH), c.drivePage ? folderContainer : c.names[0]);
    }
  }
  EXPECT_EQ(Extension(nullptr)->ReplacePage(0, nullptr, 0), E_FAIL);
  PageSheet none(Extension(nullptr).Get());
  EXPECT_EQ(none.Added(), 0u);
  EXPECT_THAT(TempFiles(), IsEmpty());
  EXPECT_THAT(boxes.Texts(), IsEmpty());
  // Asked only for the one archive file.
  EXPECT_EQ(archiver->Runs().size(), 1u);
  // The sheets with pages and their extensions ended with their rounds, so nothing may keep the
  // module loaded.
  EXPECT_TRUE(Module().CanUnload());
}

TEST_F(PropertyPages, OfferNothingWithoutTheMainProgram) {
  Install({.mainProgram = L""});
  for (const std::wstring& name :
       {scratch.File(L"box.qoc", std::string(512, '\0')), scratch.File(L"a.plq")}) {
    PageSheet sheet(Extension({name}).Get());
    // The missing main program is not reported as an error: the call succeeds and offers nothing.
    // This holds for the archive too, and the archive program is not even started.
    EXPECT_EQ(sheet.Result(), S_OK);
    EXPECT_EQ(sheet.Offered(), 0u) << ToUtf8(name);
  }
  EXPECT_THAT(archiver->Runs(), IsEmpty());
}

TEST_F(PropertyPages, ShowTheHeaderTheMountAndWhoHasFullAccess) {
  Install();
  RegisterNames();
  const std::wstring computer = ComputerName();
  // Lower case still counts as this computer, while the same name with two blanks after it counts
  // as another.
  std::wstring lowerComputer = computer;
  CharLowerW(lowerComputer.data());
  const std::wstring container = scratch.Path(L"box.qoc");
  StandInBus bus(Module().Handle());
  struct Case {
    Header header;
    std::vector<BusMount> mounts;
    std::vector<std::wstring> shown;  // description, algorithm, key generator, drive, full access
  };
  const std::wstring unreadable = L"Header is corrupted or encrypted";
  // The last column depends on owner, mount and validity. Without a mount, this computer's name
  // gives "My computer", another owner is named, and no owner gives an empty text. With a readable
  // header, a mount gives "My computer" for a foreign owner and for none. With an unreadable one
  // the mount does not help: "Elsewhere" is still named, and the three header fields show the
  // message instead of values.
  for (const Case& c : {
           Case{{"OV_KeyGenID", true, lowerComputer, L"Wide box", 3, 4},
                {},
                {L"Wide box", L"Serpentine", L"KG-Kestle v.8", L"Not mounted", L"My computer"}},
           Case{
               {"OV_KeyGenID", false, L"Elsewhere", L"Wide"},
               {},
               {L"Wide", L"UNDEFINED", L"UNDEFINED", L"Not mounted", L"From 'Elsewhere' computer"}},
           Case{{"RE_KeyGenID", true, L"x", L"gone", 3},
                {},
                {L"", L"UNDEFINED", L"UNDEFINED", L"Not mounted",
                 L"From '<Is Encrypted>' computer"}},
           Case{{"RE_KeyGenID", true, L"", L""},
                {},
                {L"", L"UNDEFINED", L"UNDEFINED", L"Not mounted", L""}},
           Case{{"CryptedDisk", true, computer + L"  ", L"Old box", 3, 9},
                {},
                {L"Old box", L"Serpentine", L"UNDEFINED", L"Not mounted",
                 L"From '" + computer + L"  ' computer"}},
           // Texts of the header are shown as they are, never read as a format.
           Case{{"ReEncrypted", true, L"%s%n%x", L"%s %n"},
                {},
                {L"%s %n", L"UNDEFINED", L"UNDEFINED", L"Not mounted", L"From '%s%n%x' computer"}},
           Case{{"CryptedDisk", false, L"Elsewhere", L""},
                {{L"K:\\", container, true}},
                {unreadable, unreadable, unreadable, L"K:\\ (Read only)",
                 L"From 'Elsewhere' computer"}},
           Case{{"OV_KeyGenID", true, L"Elsewhere", L"Mounted"},
                {{L"K:\\", container, false}},
                {L"Mounted", L"UNDEFINED", L"UNDEFINED", L"K:\\", L"My computer"}},
           Case{{"CryptedDisk", true, L"", L""},
                {{L"K:\\", container, true}},
                {L"", L"UNDEFINED", L"UNDEFINED", L"K:\\ (Read only)", L"My computer"}},
       }) {
    // The same file is rewritten for each row, and the mounts are set with it, before the sheet is
    // made: the page reads both as it opens.
    PutFile(container, c.header.Bytes());
    bus.SetMounts(c.mounts);
    PageSheet sheet(Extension({container}).Get());
    ASSERT_EQ(sheet.Added(), 1u);
    std::vector<std::wstring> shown;
    for (const int id :
         {IDC_DESCRIPTION, IDC_ALGORITHM, IDC_KEY_GENERATOR, IDC_DRIVE, IDC_FULL_ACCESS})
      shown.push_back(sheet.Text(id));
    EXPECT_EQ(shown, c.shown) << ToUtf8(c.header.description) << " " << c.header.tag;
  }
}

TEST_F(PropertyPages, AskTheMainProgramForTheAutoMountSettingAndLeaveNoFile) {
  Install();
  const std::wstring container = scratch.File(L"box.qoc", Header{}.Bytes());
  mainProgram->SetReply(ParamRecordBytes({"1", Utf16Bytes(L"K:\\")}));
  {
    PageSheet sheet(Extension({container}).Get());
    ASSERT_EQ(sheet.Added(), 1u);
    // Neither shipped dialog shows the answer.
    EXPECT_EQ(GetDlgItem(sheet.Page(), IDC_AUTO_MOUNT), nullptr);
    EXPECT_EQ(sheet.Text(IDC_DRIVE), L"Not mounted");
    // This Apply must start nothing, as the single run counted below is the question asked when
    // the page opened.
    sheet.Apply();
  }
  // Looked at after the block has closed the sheet, so a run started by the closing would be
  // counted as well.
  const std::vector<ProgramRun> runs = mainProgram->Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].arguments.at(0), L"FileParams");
  // The request holds two texts, the name of the question and the container's path.
  EXPECT_EQ(runs[0].request, ParamRecordBytes({ParamText(L"GetAutoMount"), ParamText(container)}));
  EXPECT_THAT(TempFiles(), IsEmpty());
}

TEST_F(PropertyPages, TheMountedDrivePageTellsTheSheetOfAChangeAndHasNothingToApply) {
  Install();
  const std::wstring container = scratch.File(L"box.qoc", Described(L"Mounted").Bytes());
  const std::wstring mountFolder = scratch.Folder(L"mounted");
  StandInBus bus(Module().Handle());
  bus.SetMounts({{mountFolder + L'\\', container}});
  mainProgram->SetReply(ParamRecordBytes({"1", Utf16Bytes(L"K:\\")}));
  PageSheet sheet(Extension({mountFolder}).Get());
  ASSERT_EQ(sheet.Added(), 1u);
  const HWND page = sheet.Page();
  ASSERT_EQ(GetDlgItem(page, IDC_CHANGE), nullptr);
  EXPECT_EQ(sheet.Text(IDC_DESCRIPTION), L"Mounted");
  int starts = 0;
  // Counts from here on, when the page is already open and its question has been asked. The count
  // is taken at the call itself, so nothing has to be waited for to show that no program was
  // started.
  const auto count = PATCH_IMPORT(Module().Handle(), CreateProcessW, [&](auto... arguments) {
    ++starts;
    return REAL(CreateProcessW)(arguments...);
  });
  // Neither an Apply with nothing changed, nor one after a change, has a setting to send.
  EXPECT_FALSE(sheet.CanApply());
  sheet.Apply();
  // A notice from the description field, without a control handle, is enough for the page to
  // report a change to the sheet, which then enables Apply.
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_DESCRIPTION, BN_CLICKED), 0);
  EXPECT_TRUE(sheet.CanApply());
  sheet.Apply();
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(mainProgram->Runs().size(), 1u);
}

TEST_F(PropertyPages, SayWhenTheContainerGivesNoHeaderAndAskNothingMore) {
  Install();
  // Empty bytes stand for a file that is not made, which gives the open error. 100 bytes are fewer
  // than a header has, so the open succeeds and the read fails.
  for (const auto& [name, bytes, caption] :
       {std::tuple{L"missing.qoc", std::string(), L"File open error"},
        {L"short.qoc", std::string(100, 'x'), L"File read error"}}) {
    const std::wstring container = scratch.Path(name);
    if (!bytes.empty()) PutFile(container, bytes);
    const MessageBoxes boxes;
    // While the box waits for the user, the container is the user's again: nothing holds it open.
    bool heldDuringBox = false;
    const auto box = PATCH_IMPORT(
        Module().Handle(), MessageBoxW,
        [&](HWND owner, const wchar_t* text, const wchar_t* title, UINT style) {
          // Share mode 0 asks for the file alone and fails with a sharing violation while another
          // handle to it is open. The missing file fails for a different reason, which does not
          // count as held.
          const HANDLE alone = CreateFileW(container.c_str(), GENERIC_READ, 0, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
          heldDuringBox =
              alone == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
          if (alone != INVALID_HANDLE_VALUE) CloseHandle(alone);
          return REAL(MessageBoxW)(owner, text, title, style);
        });
    // The sheet opens on the extension's page, so the box appears within this constructor and the
    // patch above has to be in place before it.
    PageSheet sheet(Extension({container}).Get());
    EXPECT_FALSE(heldDuringBox) << ToUtf8(name);
    ASSERT_EQ(sheet.Added(), 1u);
    EXPECT_EQ(sheet.Text(IDC_PATH), container);
    EXPECT_EQ(sheet.Text(IDC_DESCRIPTION), L"");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, caption);
    EXPECT_EQ(boxes.Shown()[0].text, container);
    // Windows lets the page's top-level window own the box.
    EXPECT_EQ(GetAncestor(boxes.Shown()[0].owner, GA_ROOT), sheet.Sheet());
  }
  // The failed open must not have made the file, and in neither round is the main program asked
  // about a container whose header could not be read.
  EXPECT_FALSE(IsOnDisk(scratch.Path(L"missing.qoc")));
  EXPECT_THAT(mainProgram->Runs(), IsEmpty());
}

TEST_F(PropertyPages, ChangeLetsTheMainProgramRewriteTheContainerAndShowsItAgain) {
  Install();
  const std::wstring container = scratch.File(L"box.qoc", Described(L"Before").Bytes());
  PageSheet sheet(Extension({container}).Get());
  ASSERT_EQ(sheet.Added(), 1u);
  const HWND page = sheet.Page();
  EXPECT_EQ(sheet.Text(IDC_DESCRIPTION), L"Before");
  EXPECT_FALSE(sheet.CanApply());

  // The stand-in answers in the file named last: here the container itself.
  mainProgram->SetReply(Described(L"After").Bytes());
  // SendMessageW returns when the page has dealt with the click, including the main program's run
  // and the second reading of the header, so the new text can be checked at once.
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_CHANGE, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_CHANGE)));
  EXPECT_EQ(sheet.Text(IDC_DESCRIPTION), L"After");
  EXPECT_TRUE(sheet.CanApply());
  const std::vector<ProgramRun> runs = mainProgram->Runs();
  // The first run is the question asked at opening, the second the change itself. Further runs are
  // allowed.
  ASSERT_GE(runs.size(), 2u);
  EXPECT_THAT(runs[1].arguments, ElementsAre(L"Property", container));

  // A main program that cannot start leaves the fields as they are.
  RemoveTree(mainProgram->Path());
  // The file now holds a different description, so a page that read it again after the failed
  // start would show "Unseen".
  PutFile(container, Described(L"Unseen").Bytes());
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_CHANGE, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_CHANGE)));
  EXPECT_EQ(sheet.Text(IDC_DESCRIPTION), L"After");
}

TEST_F(PropertyPages, FreeTheirDataOnceWhateverTheSheetDoesWithThem) {
  Install();
  const std::wstring container = scratch.File(L"box.qoc", Header{}.Bytes());
  const std::wstring archive = scratch.File(L"a.plq");
  std::map<void*, int> blocks;  // freed how often
  const auto allocate = PATCH_IMPORT(Module().Handle(), calloc, [&](size_t count, size_t size) {
    void* block = REAL(calloc)(count, size);
    // The page data holds at least two paths, 2 * 260 * 2 = 1040 bytes, and smaller blocks are
    // passed over. An address that is used again starts anew at 0.
    if (count * size >= 2 * MAX_PATH * sizeof(wchar_t)) blocks[block] = 0;
    return block;
  });
  const auto release = PATCH_IMPORT(Module().Handle(), free, [&](void* block) {
    // Counted before the real call; blocks that are not in the map are freed without being noted.
    if (const auto found = blocks.find(block); found != blocks.end()) ++found->second;
    REAL(free)(block);
  });
  for (const std::wstring& name : {container, archive}) {
    // The three fates of a page: refused by the sheet, taken but not opened because another page
    // leads, and opened. The data must be freed in all of them, whether or not the dialog ever
    // existed.
    for (const auto& [takes, lead] : {std::pair{SheetTakes::kNothing, false},
                                      {SheetTakes::kPages, true},
                                      {SheetTakes::kPages, false}}) {
      blocks.clear();
      {
        // The inner scope closes the sheet before the counts are read, since the data may live as
        // long as the page does.
        PageSheet sheet(Extension({name}).Get(), takes, lead);
        ASSERT_EQ(sheet.Offered(), 1u);
        // Page() selects the page and so makes its window. With a lead page it must not be called,
        // or the round would no longer test an unopened page.
        if (!lead && takes == SheetTakes::kPages) ASSERT_NE(sheet.Page(), nullptr);
      }
      ASSERT_EQ(blocks.size(), 1u) << ToUtf8(name);
      // 0 would mean that the data was kept, 2 that it was freed twice.
      EXPECT_EQ(blocks.begin()->second, 1) << ToUtf8(name) << " lead " << lead;
      EXPECT_TRUE(Module().CanUnload()) << ToUtf8(name);
    }
  }
}

// The page records that the sheet hands to its pages as they open: the common controls' copy of
// what the extension gave them.
class OpenedPageRecords {
 public:
  // WH_CALLWNDPROC shows messages before the window gets them. A hook for a thread of the own
  // process needs no module handle, hence the null.
  OpenedPageRecords()
      : hook(SetWindowsHookExW(WH_CALLWNDPROC, Watch, nullptr, GetCurrentThreadId())) {
    Require(hook != nullptr, "a hook on the page windows");
    // The hook is live since the initialiser list, before `seen` is constructed. Watch collects
    // nothing while this pointer is null, so it is set here, when the vector exists.
    records = &seen;
  }
  OpenedPageRecords(const OpenedPageRecords&) = delete;
  OpenedPageRecords& operator=(const OpenedPageRecords&) = delete;
  ~OpenedPageRecords() {
    UnhookWindowsHookEx(hook);
    records = nullptr;
  }
  const std::vector<PROPSHEETPAGEW>& Seen() const { return seen; }

 private:
  static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // A page gets its record in the lParam of WM_INITDIALOG. The sheet is a dialog as well and
    // gets the same message with other data, so child windows alone are taken. The record is
    // copied because the original belongs to the common controls.
    if (code == HC_ACTION && records && message->message == WM_INITDIALOG && message->lParam &&
        (GetWindowLongW(message->hwnd, GWL_STYLE) & WS_CHILD))
      records->push_back(*reinterpret_cast<const PROPSHEETPAGEW*>(message->lParam));
    // Passed on in every case, as other hooks in the chain need to see the message too.
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  // Static because the hook procedure is given no pointer of its own. Only one object of this
  // class can therefore collect at a time.
  static inline std::vector<PROPSHEETPAGEW>* records = nullptr;
  HHOOK hook;
  std::vector<PROPSHEETPAGEW> seen;
};

// The record names the module's object count as its reference parent; Wine's common controls
// leave that count alone, so only the record itself can be looked at here.
TEST_F(PropertyPages, HandTheSheetTheWholePageRecord) {
  Install();
  for (const std::wstring& name :
       {scratch.File(L"box.qoc", Header{}.Bytes()), scratch.File(L"a.plq")}) {
    // Made before the sheet, or the page would have opened before the hook was there to see it.
    const OpenedPageRecords opened;
    PageSheet sheet(Extension({name}).Get());
    ASSERT_NE(sheet.Page(), nullptr);
    ASSERT_EQ(opened.Seen().size(), 1u) << ToUtf8(name);
    const PROPSHEETPAGEW& record = opened.Seen()[0];
    // The common controls go by dwSize to tell which fields of the structure are there.
    EXPECT_EQ(record.dwSize, 104u) << ToUtf8(name);
    // The title and the reference parent are heeded only when their flags are set, so a filled
    // field without its flag would do nothing.
    EXPECT_EQ(record.dwFlags & (PSP_USETITLE | PSP_USEREFPARENT),
              static_cast<DWORD>(PSP_USETITLE | PSP_USEREFPARENT));
    EXPECT_EQ(record.hInstance, Module().Handle());
    EXPECT_NE(record.pcRefParent, nullptr);
  }
}

class ArchivePage : public PropertyPages {
 protected:
  static std::vector<std::pair<std::wstring, std::wstring>> Rows(PageSheet& sheet) {
    return sheet.Rows(IDC_PROPERTIES);
  }
};

TEST_F(ArchivePage, ListsWhatTheArchiveProgramReports) {
  Install();
  const std::wstring archive = scratch.File(L"my archive.plq");
  using Listed = std::vector<std::pair<std::wstring, std::wstring>>;
  const std::string bom = "\xFF\xFE";
  struct Case {
    std::string reply;
    int exitCode;
    Listed rows;
  };
  const Listed two = {{L"Files", L"3"}, {L"Size", L"12 KB"}};
  // The length is given because a literal taken as a C string would end at its first zero. It is
  // written in parts so that the escape \0 does not join with the digit 3 after it into one octal
  // escape.
  const std::string strings = std::string(
      "Files\0"
      "3\0"
      "Size\0"
      "12 KB",
      19);
  // Exit code 1 is the one that makes the reply count: with 0 a complete reply is ignored and the
  // list stays empty. Mixed line ends and empty lines do not shift the pairs, and a last field
  // without a value still gets its row.
  for (const Case& c : {
           Case{bom + Utf16Bytes(L"Files\r\n3\r\nSize\r\n12 KB\r\n"), 1, two},
           Case{bom + Utf16Bytes(L"Files\r\n3\r\n\r\nSize\n12 KB"), 1, two},
           Case{bom + Utf16Bytes(L"Files\r\n3\r\nSize\r\n"), 1, {{L"Files", L"3"}, {L"Size", L""}}},
           Case{strings + '\0', 1, two},
           // The last value ends at the end of the file.
           Case{strings, 1, two},
           Case{bom + Utf16Bytes(L"Files\r\n3\r\n"), 0, {}},
           Case{"", 1, {}},
       }) {
    archiver->SetReply(c.reply);
    archiver->SetExitCode(c.exitCode);
    // The runs add up over the rows, so each row looks for exactly one more than before.
    const size_t before = archiver->Runs().size();
    PageSheet sheet(Extension({archive}).Get());
    ASSERT_EQ(sheet.Added(), 1u);
    EXPECT_EQ(sheet.Text(IDC_PATH), archive);
    EXPECT_EQ(Rows(sheet), c.rows) << c.reply.size() << " exit " << c.exitCode;

    const std::vector<ProgramRun> runs = archiver->Runs();
    ASSERT_EQ(runs.size(), before + 1);
    ASSERT_EQ(runs.back().arguments.size(), 2u);
    EXPECT_EQ(runs.back().arguments[0], L"Properties");
    const std::wstring& file = runs.back().arguments[1];
    // One file in the module's temporary folder serves both ways: it takes the archive's path to
    // the program, as UTF-16 with a zero at the end, and brings the rows back.
    EXPECT_THAT(file, StartsWith(temp + L"shai"));
    EXPECT_EQ(runs.back().request, Utf16Bytes(archive + L'\0'));
    // The sheet is still open here, so the file must go as soon as its rows are in the list, not
    // when the page closes.
    EXPECT_FALSE(IsOnDisk(file));
  }
  PageSheet sheet(Extension({archive}).Get());
  const HWND list = GetDlgItem(sheet.Page(), IDC_PROPERTIES);
  EXPECT_EQ(SendMessageW(ListView_GetHeader(list), HDM_GETITEMCOUNT, 0, 0), 2);
}

TEST_F(ArchivePage, StaysEmptyWhenTheArchiveProgramCannotStart) {
  Install();
  // Removed after the installation: the page is still offered, with an empty list, whereas a
  // missing main program means no page at all.
  RemoveTree(archiver->Path());
  const std::wstring archive = scratch.File(L"a.plq");
  PageSheet sheet(Extension({archive}).Get());
  ASSERT_EQ(sheet.Added(), 1u);
  EXPECT_THAT(Rows(sheet), IsEmpty());
  // The request file must go even when no program was there to read it.
  EXPECT_THAT(TempFiles(), IsEmpty());
}

}  // namespace
}  // namespace orvelline
