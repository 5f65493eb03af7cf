#include "shellext/menu/context_menu.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include <gmock/gmock.h>

#include "core/memory/owned.h"
#include "shellext/menu/menu_bitmaps.h"
#include "tests/shellext/installed_family.h"
#include "tests/support/import_patch.h"
#include "tests/support/stand_in_bus.h"

namespace orvelline {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A bitmap's pixels, 32 bits each, top row first.
std::vector<uint32_t> Pixels(HBITMAP bitmap) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  const HDC screen = GetDC(nullptr);
  std::vector<uint32_t> pixels;
  if (GetDIBits(screen, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS)) {
    const int height = std::abs(info.bmiHeader.biHeight);
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels.resize(static_cast<size_t>(info.bmiHeader.biWidth) * height);
    if (GetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) != height) {
      pixels.clear();
    }
  }
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Gives what the module opens at each path of `finals` the final path paired with it, as a
// junction, a mount point or a share would: Wine makes none of them.
auto WithFinalPaths(HMODULE module,
                    const std::vector<std::pair<std::wstring, std::wstring>>& finals) {
  return PATCH_EXPORT(module, GetFinalPathNameByHandleW,
                      [&finals](HANDLE file, wchar_t* buffer, DWORD size, DWORD flags) -> DWORD {
                        std::wstring path(MAX_PATH, L'\0');
                        const DWORD length =
                            REAL(GetFinalPathNameByHandleW)(file, path.data(), MAX_PATH, flags);
                        if (length == 0 || length >= MAX_PATH) return length;
                        path.resize(length);
                        for (const auto& [opened, final] : finals) {
                          if (_wcsicmp(path.c_str(), (LR"(\\?\)" + opened).c_str()) == 0) {
                            path = final;
                          }
                        }
                        if (path.size() >= size) return static_cast<DWORD>(path.size() + 1);
                        path.copy(buffer, path.size());
                        buffer[path.size()] = L'\0';
                        return static_cast<DWORD>(path.size());
                      });
}

class ContextMenu : public InstalledFamily {
 protected:
  std::wstring HelpText(const BuiltMenu& built, UINT offset) const {
    wchar_t text[200];
    std::fill(std::begin(text), std::end(text), L'?');
    EXPECT_EQ(built.object->GetCommandString(offset, GCS_HELPTEXTW, nullptr,
                                             reinterpret_cast<char*>(text), 200),
              S_OK);
    return std::wstring(text, wcsnlen(text, 200));
  }
};

TEST_F(ContextMenu, OffersWipingAndTheArchiveItemsForAFileBetweenSeparators) {
  Install();
  const std::wstring file = scratch.File(L"report.doc");
  const BuiltMenu built = Menu({file});
  EXPECT_EQ(built.result, MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3));
  EXPECT_THAT(built.Texts(), ElementsAre(L"-", L"&Delete with wiping", L"&Add to report.plq",
                                         L"&Encrypt by Public Key and Send", L"-"));
  const std::vector<MenuEntry> entries = MenuEntries(built.menu.Get());
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(entries[i].id, kFirstId + i - 1);
    EXPECT_NE(entries[i].bitmap, nullptr) << i;
  }
  EXPECT_EQ(HelpText(built, 0), L"Wipe files. Additional options are allowed.");
  EXPECT_EQ(HelpText(built, 1), L"Pelloquin: Add files to encrypted archive");
  EXPECT_EQ(HelpText(built, 2),
            L"Pelloquin: Choose public key, encrypt files and send result archive");
  // An offset of no item, and a verb, get an empty text rather than what the buffer held.
  EXPECT_EQ(HelpText(built, 3), L"");
  char verb[16] = "untouched";
  EXPECT_EQ(built.object->GetCommandString(0, GCS_VERBA, nullptr, verb, 16), S_OK);
  EXPECT_STREQ(verb, "");
  char help[100] = "untouched";
  EXPECT_EQ(built.object->GetCommandString(1, GCS_HELPTEXTA, nullptr, help, 100), S_OK);
  EXPECT_STREQ(help, "Pelloquin: Add files to encrypted archive");
}

TEST_F(ContextMenu, ClassifiesTheFirstItem) {
  Install();
  folderContainers.Create();
  const std::wstring folder = scratch.Folder(L"docs");
  const std::wstring other = scratch.File(L"other.txt");
  struct Case {
    std::vector<std::wstring> names;
    std::vector<std::wstring> texts;
  };
  for (const Case& c : {
           Case{{L"C:\\"}, {L"-", L"&Wipe free space with Tevrin", L"-"}},
           Case{{folder},
                {L"-", L"&Delete with wiping", L"&Add to docs.plq",
                 L"&Encrypt by Public Key and Send", L"&Encrypt with Orvelline", L"-"}},
           // Only one selected folder may be encrypted.
           Case{{folder, other},
                {L"-", L"&Delete with wiping", L"&Add to docs.plq",
                 L"&Encrypt by Public Key and Send", L"-"}},
           // A first item that is missing, or does not fit a path, gets nothing at all.
           Case{{scratch.Path(L"missing.txt"), other}, {}},
           Case{{scratch.Path(std::wstring(300, L'n')), other}, {}},
       }) {
    const BuiltMenu built = Menu(c.names);
    EXPECT_EQ(built.Texts(), c.texts) << ToUtf8(c.names[0]);
    const UINT items = c.texts.empty() ? 0 : static_cast<UINT>(c.texts.size() - 2);
    EXPECT_EQ(built.Used(), items) << ToUtf8(c.names[0]);
  }
}

// Every item on a share, or on a drive mapped to one, has its final path in the long share form.
TEST_F(ContextMenu, OffersEncryptingAFolderOnAnNtfsShare) {
  Install();
  folderContainers.Create();
  const std::wstring folder = scratch.Folder(L"docs");
  const std::wstring share = LR"(\\server\share\)";
  const HMODULE module = Module().Handle();
  const std::vector<std::pair<std::wstring, std::wstring>> finals{
      {folder, LR"(\\?\UNC\server\share\docs)"}};
  const auto final = WithFinalPaths(module, finals);
  std::wstring fileSystem;
  const auto volume =
      PATCH_IMPORT(module, GetVolumeInformationW,
                   [&](const wchar_t* root, wchar_t* name, DWORD nameSize, DWORD* serial,
                       DWORD* longest, DWORD* flags, wchar_t* system, DWORD systemSize) -> BOOL {
                     if (!root || root != share) {
                       return REAL(GetVolumeInformationW)(root, name, nameSize, serial, longest,
                                                          flags, system, systemSize);
                     }
                     if (!system || systemSize <= fileSystem.size())
                       return FailWith(ERROR_MORE_DATA, FALSE);
                     wcscpy_s(system, systemSize, fileSystem.c_str());
                     return TRUE;
                   });
  for (const auto& [system, offered] : {std::pair{L"NTFS", true}, std::pair{L"FAT32", false}}) {
    fileSystem = system;
    const std::vector<std::wstring> texts = Menu({folder}).Texts();
    EXPECT_EQ(std::ranges::count(texts, L"&Encrypt with Orvelline"), offered ? 1 : 0)
        << ToUtf8(system);
  }
}

TEST_F(ContextMenu, OffersDismountingForAMountedDriveAndDecryptingForAFolderContainer) {
  Install();
  const std::wstring mountPoint = scratch.Folder(L"mnt");
  StandInBus bus(Module().Handle());
  for (const auto& [container, texts] :
       {std::pair<std::wstring, std::vector<std::wstring>>{L"E:\\box.qoc",
                                                           {L"-", L"&Dismount", L"-"}},
        {L"E:\\docs.ovf", {L"-", L"&Dismount", L"D&ecrypt folder", L"-"}}}) {
    bus.SetMounts({{mountPoint + L'\\', container}});
    const BuiltMenu built = Menu({mountPoint});
    EXPECT_EQ(built.Texts(), texts);
    for (const MenuEntry& entry : MenuEntries(built.menu.Get())) {
      EXPECT_EQ(entry.bitmap, nullptr);
    }
  }
}

TEST_F(ContextMenu, AddsNothingForFlagsThatAskForVerbsOrTheDefaultOnly) {
  Install();
  const std::wstring file = scratch.File(L"a.txt");
  struct Case {
    UINT flags;
    UINT used;
  };
  for (const Case& c :
       {Case{CMF_NORMAL, 3}, Case{CMF_EXPLORE, 3}, Case{CMF_DEFAULTONLY, 0}, Case{CMF_VERBSONLY, 0},
        Case{CMF_EXPLORE | CMF_VERBSONLY, 0}, Case{CMF_NOVERBS, 0}}) {
    const BuiltMenu built = Menu(FileDropObject({file}).Get(), nullptr, c.flags);
    EXPECT_EQ(built.Used(), c.used) << c.flags;
    if (c.used == 0) {
      EXPECT_THAT(built.Texts(), IsEmpty()) << c.flags;
      EXPECT_EQ(built.Invoke(0), -1) << c.flags;
    }
  }
}

TEST_F(ContextMenu, UsesNoIdBeyondTheGrantedRange) {
  Install();
  const std::wstring file = scratch.File(L"a.txt");
  for (UINT granted = 0; granted <= 3; ++granted) {
    const BuiltMenu built =
        Menu(FileDropObject({file}).Get(), nullptr, CMF_NORMAL, kFirstId + granted - 1);
    EXPECT_EQ(built.Used(), granted);
    for (const MenuEntry& entry : MenuEntries(built.menu.Get())) {
      if (!entry.separator) EXPECT_LT(entry.id, kFirstId + granted);
    }
    // The offset of an item left out runs nothing.
    EXPECT_EQ(built.Invoke(granted), -1);
  }
}

TEST_F(ContextMenu, StartsWithEmptySlotsAndEmptiesThemForEachSelection) {
  Install();
  auto object = Module().Create<IContextMenu>();
  wchar_t text[20] = L"untouched";
  EXPECT_EQ(object->GetCommandString(0, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(text), 20),
            S_OK);
  EXPECT_STREQ(text, L"");
  CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  info.lpVerb = MAKEINTRESOURCEA(0);
  EXPECT_EQ(object->InvokeCommand(&info), -1);

  // A second selection that offers nothing leaves no offset of the first behind.
  const auto init = As<IShellExtInit>(object.Get());
  init->Initialize(nullptr, FileDropObject({scratch.File(L"a.txt")}).Get(), nullptr);
  MenuHolder menu(CreatePopupMenu());
  EXPECT_EQ(HRESULT_CODE(object->QueryContextMenu(menu.Get(), 0, kFirstId, 0x7FFF, 0)), 3);
  init->Initialize(nullptr, FileDropObject({scratch.Path(L"gone.txt")}).Get(), nullptr);
  MenuHolder second(CreatePopupMenu());
  EXPECT_EQ(object->QueryContextMenu(second.Get(), 0, kFirstId, 0x7FFF, 0), S_OK);
  EXPECT_EQ(object->InvokeCommand(&info), -1);
  EXPECT_EQ(object->GetCommandString(1, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(text), 20),
            S_OK);
  EXPECT_STREQ(text, L"");
}

TEST_F(ContextMenu, OffersAMoveWithWipingOnlyOntoARealFolder) {
  Install();
  const std::wstring file = scratch.File(L"a.txt");
  const std::wstring target = scratch.Folder(L"target");
  const BuiltMenu onto = Menu(FileDropObject({file}).Get(), target.c_str());
  EXPECT_THAT(onto.Texts(), ElementsAre(L"Move with source &wiping"));
  EXPECT_EQ(onto.Used(), 1u);

  // A target that is a file, or that has gone, is no folder to move into.
  const BuiltMenu ontoFile = Menu(FileDropObject({file}).Get(), file.c_str());
  EXPECT_EQ(ontoFile.Used(), 0u);
  const std::wstring gone = scratch.Folder(L"gone");
  FolderIdList goneList(gone);
  RemoveTree(gone);
  BuiltMenu ontoGone;
  ontoGone.menu.Reset(CreatePopupMenu());
  ontoGone.object = Module().Create<IContextMenu>();
  As<IShellExtInit>(ontoGone.object.Get())
      ->Initialize(goneList.Get(), FileDropObject({file}).Get(), nullptr);
  EXPECT_EQ(ontoGone.object->QueryContextMenu(ontoGone.menu.Get(), 0, kFirstId, 0x7FFF, 0), S_OK);
  EXPECT_THAT(ontoGone.Texts(), IsEmpty());

  maker.SetDword({}, L"QCM_flags", 1);
  const BuiltMenu hidden = Menu(FileDropObject({file}).Get(), target.c_str());
  EXPECT_EQ(hidden.Used(), 0u);
}

TEST_F(ContextMenu, OffersNoMoveWithWipingOfAnItemOntoItselfOrAFolderIntoItself) {
  Install();
  const std::wstring docs = scratch.Folder(L"docs");
  const std::wstring inner = scratch.Folder(L"docs\\inner");
  const std::wstring file = scratch.File(L"docs\\a.txt");
  const std::wstring other = scratch.Folder(L"other");
  const std::wstring beside = scratch.Folder(L"docs2");
  const std::wstring inside = scratch.Folder(L"docs\\link");
  const std::wstring folder = scratch.Folder(L"s");
  const std::wstring up = scratch.Folder(L"s\\up");
  const std::wstring jump = scratch.Folder(L"s\\jump");
  const std::wstring outside = scratch.Folder(L"outside");
  const std::vector<std::pair<std::wstring, std::wstring>> links{{inside, LR"(\\?\)" + other},
                                                                 {up, LR"(\\?\)" + folder},
                                                                 {jump, LR"(\\?\)" + other},
                                                                 {outside, LR"(\\?\)" + other}};
  const auto final = WithFinalPaths(Module().Handle(), links);
  struct Case {
    std::vector<std::wstring> names;
    std::wstring target;
    bool offered;
  };
  for (const Case& c : {
           Case{{file, other}, beside, true},
           // The target holds an item, is one, or lies inside a selected folder; the item that
           // does so need not be the first, nor written in the target's case.
           Case{{other, scratch.Path(L"DOCS\\A.TXT")}, docs, false},
           Case{{file, other}, other, false},
           Case{{other, scratch.Path(L"Docs")}, inner, false},
           Case{{file, L"C:\\"}, other, false},
           // A folder whose name merely begins with a selected folder's is another folder.
           Case{{docs}, beside, true},
           // A link inside a selected folder lies inside it, wherever it leads; so does a link
           // inside the folder to which a selected link leads.
           Case{{docs}, inside, false},
           Case{{up}, jump, false},
           Case{{docs}, outside, true},
       }) {
    const BuiltMenu built = Menu(FileDropObject(c.names).Get(), c.target.c_str());
    EXPECT_EQ(built.Used(), c.offered ? 1u : 0u) << ToUtf8(c.target);
    EXPECT_EQ(built.Texts().size(), c.offered ? 1u : 0u) << ToUtf8(c.target);
  }
}

TEST_F(ContextMenu, ShapesTheArchiveItemsByTheArchiveProgramsFlags) {
  Install({.wiper = {}});
  const std::wstring file = scratch.File(L"R&D notes.doc");
  struct Case {
    DWORD flags;
    std::vector<std::wstring> texts;
  };
  for (const Case& c : {
           Case{1, {L"-", L"&Add to R&&D notes.plq", L"-"}},
           Case{2, {L"-", L"&Add to R&&D notes.exe", L"-"}},
           Case{7,
                {L"-", L"&Add to R&&D notes.plq", L"&Add to R&&D notes.exe",
                 L"&Encrypt by Public Key and Send", L"-"}},
           // The submenu bit alone offers nothing; with others it holds their items.
           Case{8, {L"-"}},
           Case{9, {L"-", L"Orvelline &Archive > [&Add to R&&D notes.plq]", L"-"}},
       }) {
    archiverFlags.SetDword({}, L"shellMenuFlags", c.flags);
    const BuiltMenu built = Menu({file});
    EXPECT_EQ(built.Texts(), c.texts) << c.flags;
  }
}

TEST_F(ContextMenu, IgnoresTheMenuFlagsOfAnArchiveProgramOlderThanThem) {
  Install({.wiper = {}, .archiver = L"Pelloquin-1.90.exe"});
  archiverFlags.SetDword({}, L"shellMenuFlags", 2);
  EXPECT_THAT(Menu({scratch.File(L"a.txt")}).Texts(),
              ElementsAre(L"-", L"&Add to a.plq", L"&Encrypt by Public Key and Send", L"-"));
}

TEST_F(ContextMenu, OffersSelfExtractionAndDecryptionForOneArchive) {
  Install({.wiper = {}});
  const std::wstring archive = scratch.File(L"box.PLQ");
  EXPECT_THAT(Menu({archive}).Texts(),
              ElementsAre(L"-", L"Make &Self Extracted", L"Decrypt &Here", L"-"));
  // With another file beside it, it is one more file to archive.
  EXPECT_THAT(Menu({archive, scratch.File(L"b.txt")}).Texts(),
              ElementsAre(L"-", L"&Add to box.plq", L"&Encrypt by Public Key and Send", L"-"));
  // A folder of an archive's name is archived like any other folder.
  EXPECT_THAT(Menu({scratch.Folder(L"folder.plq")}).Texts(),
              ElementsAre(L"-", L"&Add to folder.plq", L"&Encrypt by Public Key and Send", L"-"));
}

TEST_F(ContextMenu, OffersSelfExtractionOnlyFromTheArchiveProgramThatMakesIt) {
  for (const auto& [archiverFile, texts] : {
           std::pair<std::wstring, std::vector<std::wstring>>{
               L"Pelloquin-1.08.4.exe", {L"-", L"Make &Self Extracted", L"Decrypt &Here", L"-"}},
           {L"Pelloquin-1.08.3.exe", {L"-"}},
       }) {
    // The module tells the archive program's version once for the process.
    module.reset();
    Install({.wiper = {}, .archiver = archiverFile});
    EXPECT_EQ(Menu({scratch.File(L"box.plq")}).Texts(), texts) << ToUtf8(archiverFile);
  }
}

TEST_F(ContextMenu, ShowsEachItemWithTheIconOfItsProgram) {
  Install();
  folderContainers.Create();
  const auto icon = [](const FamilyProgram& program, int index) {
    const BitmapHolder bitmap(FileIconBitmap(program.Path().c_str(), index));
    return Pixels(bitmap.Get());
  };
  const std::vector<std::pair<std::wstring, std::vector<uint32_t>>> expected = {
      {L"&Delete with wiping", icon(*taskManager, 1)},
      {L"&Add to docs.plq", icon(*archiver, 0)},
      {L"&Encrypt by Public Key and Send", icon(*archiver, 0)},
      {L"&Encrypt with Orvelline", icon(*mainProgram, 0)},
      {L"&Wipe free space with Tevrin", icon(*taskManager, 2)},
      {L"Move with source &wiping", icon(*taskManager, 1)},
  };
  const std::wstring folder = scratch.Folder(L"docs");
  const BuiltMenu menus[] = {Menu({folder}), Menu({L"C:\\"}),
                             Menu(FileDropObject({folder}).Get(), scratch.Folder(L"to").c_str())};
  size_t seen = 0;
  for (const BuiltMenu& built : menus) {
    for (const MenuEntry& entry : MenuEntries(built.menu.Get())) {
      if (entry.separator) continue;
      const auto row =
          std::ranges::find(expected, entry.text, [](const auto& r) { return r.first; });
      ASSERT_NE(row, expected.end()) << ToUtf8(entry.text);
      EXPECT_FALSE(row->second.empty());
      EXPECT_TRUE(Pixels(entry.bitmap) == row->second) << ToUtf8(entry.text);
      ++seen;
    }
  }
  EXPECT_EQ(seen, expected.size());
}

TEST_F(ContextMenu, ShowsItsTextsInTheLanguageOfTheInstalledProduct) {
  Install();
  // The extension with the translation DLL beside it, and a language file for its own name.
  const std::wstring dll = scratch.Path(L"ext\\OVShExt.dll");
  PutFile(dll, FileBytes(LoadedModule::BuiltPath()));
  PutFile(scratch.Path(L"ext\\vocaset2.dll"), FileBytes(BuiltFile(L"vocaset2.dll")));
  scratch.File(L"lang\\OVShExt.dll.txt",
               "\"&Delete with wiping\"=\"&Supprimer en effacant\"\r\n"
               "\"&Add to %s\"=\"&Ajouter a %s\"\r\n"
               "\"Wipe files. Additional options are allowed.\"=\"Effacer les fichiers.\"\r\n");
  const ScratchKey users(HKEY_CURRENT_USER, L"SOFTWARE\\Quarne");
  users.SetText(L"Orvelline", L"TranslationFolder", scratch.Path(L"lang") + L'\\');
  module = std::make_unique<LoadedModule>(dll);
  const BuiltMenu built = Menu({scratch.File(L"a&b.txt")});
  EXPECT_THAT(built.Texts(), ElementsAre(L"-", L"&Supprimer en effacant", L"&Ajouter a a&&b.plq",
                                         L"&Encrypt by Public Key and Send", L"-"));
  EXPECT_EQ(HelpText(built, 0), L"Effacer les fichiers.");
}

TEST_F(ContextMenu, GreysTheHostsDeleteItemWhenTheMakerAsksOnlyOnceTheWipingItemStands) {
  Install();
  maker.SetDword({}, L"Flags", 1);
  const std::wstring file = scratch.File(L"a.txt");
  bool refuseWiping = false;
  const auto insert =
      PATCH_IMPORT(Module().Handle(), InsertMenuItemW,
                   [&](HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* record) {
                     if (refuseWiping && record->dwTypeData &&
                         std::wstring_view(record->dwTypeData) == L"&Delete with wiping") {
                       return FALSE;
                     }
                     return REAL(InsertMenuItemW)(menu, item, byPosition, record);
                   });
  const struct {
    const char* situation;
    UINT lastId;
    bool refused;
    bool greyed;
  } rows[] = {
      {"ids granted", 0x7FFF, false, true},
      {"no id granted", kFirstId - 1, false, false},
      {"the insertion fails", 0x7FFF, true, false},
  };
  for (const auto& row : rows) {
    refuseWiping = row.refused;
    BuiltMenu built;
    built.menu.Reset(CreatePopupMenu());
    AppendMenuW(built.menu.Get(), MF_STRING, 1, L"&Open");
    AppendMenuW(built.menu.Get(), MF_STRING, 2, L"&Delete");
    built.object = Module().Create<IContextMenu>();
    As<IShellExtInit>(built.object.Get())
        ->Initialize(nullptr, FileDropObject({file}).Get(), nullptr);
    built.object->QueryContextMenu(built.menu.Get(), 2, kFirstId, row.lastId, 0);
    const std::vector<MenuEntry> entries = MenuEntries(built.menu.Get());
    ASSERT_GE(entries.size(), 2u) << row.situation;
    EXPECT_FALSE(entries[0].grayed) << row.situation;
    EXPECT_EQ(entries[1].text, L"&Delete") << row.situation;
    EXPECT_EQ(entries[1].grayed, row.greyed) << row.situation;
    const std::vector<std::wstring> texts = built.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), L"&Delete with wiping"), row.greyed ? 1 : 0)
        << row.situation;
  }
}

TEST(MenuNames, ReplaceTheExtensionOnlyWithinTheLastComponent) {
  struct Case {
    std::wstring name;
    bool append;
    std::wstring result;
  };
  for (const Case& c :
       {Case{L"report.doc", false, L"report.plq"}, Case{L"report.doc", true, L"report.doc.plq"},
        Case{L"Photos", false, L"Photos.plq"}, Case{L"a.tar.gz", false, L"a.tar.plq"},
        Case{L"x.y", false, L"x.plq"}, Case{L"C:\\d.ab\\cd", false, L"C:\\d.ab\\cd.plq"},
        Case{L"C:\\d\\.ab", false, L"C:\\d\\.plq"}, Case{L"", false, L".plq"}}) {
    wchar_t name[MAX_PATH] = {};
    wcscpy(name, c.name.c_str());
    wchar_t output[MAX_PATH];
    EXPECT_TRUE(ReplaceExtension(name, L".plq", output, c.append)) << ToUtf8(c.name);
    EXPECT_EQ(std::wstring(output), c.result);
    EXPECT_EQ(std::wstring(name), c.name);
  }
  // A result that would not fit leaves the output as it was.
  wchar_t name[MAX_PATH] = {};
  std::fill_n(name, MAX_PATH - 3, L'n');
  wchar_t output[MAX_PATH] = L"untouched";
  EXPECT_FALSE(ReplaceExtension(name, L".plq", output, false));
  EXPECT_STREQ(output, L"untouched");
  EXPECT_FALSE(ReplaceExtension(name, L".plq", nullptr, false));
  EXPECT_EQ(wcslen(name), static_cast<size_t>(MAX_PATH - 3));
}

TEST(MenuNames, GreyOnlyAHostDeleteItemOfExactlyThatTextAmongTheFirstFifty) {
  struct Case {
    int fillers;
    const wchar_t* text;
    bool greyed;
  };
  for (const Case& c :
       {Case{0, L"&Delete", true}, Case{49, L"Delete", true}, Case{50, L"&Delete", false},
        Case{0, L"&delete", false}, Case{0, L"&Delete with wiping", false}}) {
    const MenuHolder menu(CreatePopupMenu());
    for (int i = 0; i < c.fillers; ++i) AppendMenuW(menu.Get(), MF_STRING, 1000 + i, L"Other");
    AppendMenuW(menu.Get(), MF_STRING, 1, c.text);
    EXPECT_EQ(DisableExplorerDelete(menu.Get()), c.greyed) << ToUtf8(c.text) << c.fillers;
    EXPECT_EQ(MenuEntries(menu.Get()).back().grayed, c.greyed) << ToUtf8(c.text) << c.fillers;
  }
}

TEST(MenuNames, TellExtensionsAndFolders) {
  EXPECT_TRUE(EndsWithAny(L"box.QOC", L".qoc"));
  EXPECT_TRUE(EndsWithAny(L"a.plq", L".qoc", L".plq"));
  EXPECT_FALSE(EndsWithAny(L"qoc", L".qoc"));
  EXPECT_FALSE(EndsWithAny(L"a.plq", L".qoc", nullptr, L".plq"));
  cWCS stripped;
  EXPECT_TRUE(StripOvfExtension(L"E:\\d.OVF", stripped));
  EXPECT_EQ(stripped.View(), L"E:\\d");
  EXPECT_FALSE(StripOvfExtension(L".ovf", stripped));
  const ScratchFolder scratch;
  for (const auto& [path, folder] : {std::pair<std::wstring, bool>{scratch.Path(), true},
                                     {scratch.File(L"f"), false},
                                     {scratch.Path(L"missing"), false},
                                     {L"", false}}) {
    EXPECT_EQ(HasDirectoryAttribute(path.c_str()), folder) << ToUtf8(path);
    EXPECT_EQ(IsExistingDirectory(path.c_str()), folder) << ToUtf8(path);
  }
}

}  // namespace
}  // namespace orvelline
