// What no well-behaved peer would give the module: a registry of wrong types, unterminated and
// oversized values, damaged drop lists, and a driver that answers what it likes. The host lives
// on, and nothing that the module shows or starts is made of the damage.
#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "resources/ids.h"
#include "tests/host/host_run.h"
#include "tests/support/fenced_buffer.h"
#include "tests/support/message_boxes.h"
#include "tests/support/stand_in_bus.h"

namespace orvelline {
namespace {

using testing::IsEmpty;

// Here the main check is that the process lives: a crash inside the module ends the test program,
// so most tests just drive the module and look at what it started.
class HostileInputs : public HostRun {
 protected:
  // A right-click, a sheet and a drop on a selection, each by a newly loaded module so that
  // nothing read before is kept. Every item lies within the ids that the menu reports.
  void UseEverything(IDataObject* selection) {
    // Stands from before the load until after the unload, so a message box from any of the three
    // uses falls within its time.
    const MessageBoxes boxes;
    module = std::make_unique<LoadedModule>();
    {
      // Each use has a scope of its own, so that its menu, object or sheet is gone before the
      // module is reset. Their code lies in the DLL, and releasing them after it was unloaded
      // would call into memory no longer mapped.
      const BuiltMenu built = Menu(selection);
      EXPECT_TRUE(SUCCEEDED(built.result));
      for (const MenuEntry& entry : MenuEntries(built.menu.Get())) {
        // Ids are counted from kFirstId: if the menu reports 3 used, the offsets 0 to 2 pass.
        // Separators carry no command, so theirs are not checked.
        if (!entry.separator) EXPECT_LT(entry.id - kFirstId, built.Used());
      }
    }
    {
      auto object = Module().Create<IShellExtInit>();
      // The result is not looked at: a damaged selection may be refused here, and the page is
      // asked for all the same.
      object->Initialize(nullptr, selection, nullptr);
      PageSheet sheet(As<IShellPropSheetExt>(object.Get()).Get());
      // Having no page is a fair answer to a bad selection, but a page that was added must also
      // have been made.
      if (sheet.Added()) EXPECT_NE(sheet.Page(), nullptr);
    }
    {
      const auto target = Module().Create<IPersistFile>();
      target->Load(scratch.Path(L"target.qoc").c_str(), STGM_READ);
      DWORD effect = DROPEFFECT_COPY;
      // The drop comes with no DragEnter or DragOver before it, so the handler has nothing but
      // this selection to work from.
      As<IDropTarget>(target.Get())->Drop(selection, MK_LBUTTON, POINTL{}, &effect);
    }
    // Leaves no module for the next call. The assignment above loads the new one before it lets go
    // of an old one, so an old one still held would keep the DLL, and what it had read, in the
    // process.
    module.reset();
  }

  // A container that the page reads whole, naming algorithm 3 and key generator 7.
  std::wstring Container() {
    // Each replacement is as long as what it replaces, so the header stays 512 bytes and the
    // fields not set here read as zero. The key generator's number follows its name directly: 43 +
    // 11 = 54.
    std::string header(512, '\0');
    header.replace(3, 8, "VARNE94 ");
    header.replace(43, 11, "OV_KeyGenID");
    header[54] = 7;
    header[128] = 3;
    return scratch.File(L"box.qoc", header);
  }
};

// Tries every bad value in every place, one at a time, with a fresh load of the module for each
// selection.
TEST_F(HostileInputs, ARegistryOfWrongTypesAndBadLengthsLeavesTheHostAlive) {
  Install();
  const std::wstring file = scratch.File(L"a.txt");
  const std::wstring container = Container();
  const ScratchKey users(HKEY_CURRENT_USER, L"SOFTWARE\\Quarne");
  struct Place {
    HKEY root;
    const wchar_t* key;
    REGSAM view;
    const wchar_t* name;
  };
  // Kept in a variable because the table below holds just a pointer into it.
  const std::wstring uninstall = std::wstring(UninstallEntry::kKeyPath) + L"Orvelline";
  // The machine's keys are opened in the 32-bit view whatever the bitness of the test. The user's
  // SOFTWARE key is not split by view, so those places pass 0.
  const Place places[] = {
      {HKEY_LOCAL_MACHINE, uninstall.c_str(), KEY_WOW64_32KEY, L"UninstallString"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne", KEY_WOW64_32KEY, L"Flags"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne", KEY_WOW64_32KEY, L"QCM_flags"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne\\Orvelline\\Algorithms\\a", KEY_WOW64_32KEY,
       L"AlgorithmID"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne\\Orvelline\\Algorithms\\a", KEY_WOW64_32KEY,
       L"DisplayName"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne\\Orvelline\\KeyGenerators\\k", KEY_WOW64_32KEY,
       L"KeyGenID"},
      {HKEY_CURRENT_USER, L"SOFTWARE\\Quarne\\Pelloquin", 0, L"shellMenuFlags"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne\\Pelloquin", KEY_WOW64_32KEY, L"shellMenuFlags"},
      {HKEY_CURRENT_USER, L"SOFTWARE\\Quarne\\Orvelline", 0, L"TranslationFolder"},
  };
  struct Value {
    const char* what;
    DWORD type;
    std::string bytes;
  };
  const std::string oversized = Utf16Bytes(std::wstring(300000, L'C'));
  // Lengths are given outright where a literal holds zeros or is to be cut: without the 4, the
  // number would end at its first zero byte. The odd length is 7 bytes, three and a half UTF-16
  // characters. MAX_PATH characters fill a buffer of that size and leave no room for a terminator.
  const Value values[] = {
      {"a text where a number belongs", REG_SZ, Utf16Bytes(L"5") + std::string(2, '\0')},
      {"a number where a text belongs", REG_DWORD, std::string("\x07\x00\x00\x00", 4)},
      {"eight bytes", REG_QWORD, std::string(8, '\xFF')},
      {"an unterminated text", REG_SZ, Utf16Bytes(std::wstring(MAX_PATH, L'x'))},
      {"an odd length", REG_EXPAND_SZ, std::string("\"C:\\x\" C", 7)},
      {"nothing at all", REG_BINARY, std::string()},
      {"an oversized text", REG_SZ, oversized},
      {"a list of texts", REG_MULTI_SZ, Utf16Bytes(L"\"C:\\a\" C:\\b") + std::string(4, '\0')},
  };
  for (const Place& place : places) {
    for (const Value& value : values) {
      SCOPED_TRACE(ToUtf8(place.name) + ": " + value.what);
      KeyHolder key;
      ASSERT_EQ(RegCreateKeyExW(place.root, place.key, 0, nullptr, 0, KEY_SET_VALUE | place.view,
                                nullptr, key.Put(), nullptr),
                ERROR_SUCCESS);
      // The registry stores exactly the bytes it is given and adds no terminator, so the
      // unterminated values reach the module as they are.
      ASSERT_EQ(RegSetValueExW(key.Get(), place.name, 0, value.type,
                               reinterpret_cast<const BYTE*>(value.bytes.data()),
                               static_cast<DWORD>(value.bytes.size())),
                ERROR_SUCCESS);
      UseEverything(FileDropObject({file}).Get());
      UseEverything(FileDropObject({container}).Get());
      // Without this the last bad value would stay on while the next place is tried.
      RegDeleteValueW(key.Get(), place.name);
    }
  }
}

TEST_F(HostileInputs, DamagedDropListsLeaveTheHostAliveAndStartNothing) {
  Install();
  const std::wstring file = scratch.File(L"a.txt");
  const std::string name = Utf16Bytes(file);
  // One UTF-16 zero. A sound list has two after its last name: one ends the name, the other is the
  // empty name that ends the list.
  const std::string end(2, '\0');
  const DWORD after = sizeof(DROPFILES);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The number given to DropHeader is where the names are said to start: 4 lies inside the 20-byte
  // header, 0x7FFFFFF0 far past the block. Read as narrow, the path's first name is its drive
  // letter alone, since the zero half of that character ends it.
  for (const Case& c : {
           Case{"no block at all", std::string()},
           Case{"less than a header", DropHeader(after).substr(0, 10)},
           Case{"a header alone", DropHeader(after)},
           Case{"names inside the header", DropHeader(4) + name + end + end},
           Case{"names beyond the block", DropHeader(0x7FFFFFF0) + name + end + end},
           Case{"no empty name at the end", DropHeader(after) + name + end},
           Case{"no terminator at all", DropHeader(after) + name},
           Case{"half a character at the end", DropHeader(after) + name + end + '\0'},
           Case{"wide names read as narrow",
                DropHeader(after, DropNames::kChar) + name + end + end},
           Case{"an empty name first", DropHeader(after) + end + name + end + end},
       }) {
    SCOPED_TRACE(c.what);
    UseEverything(BlockDropObject(RawDropBlock(c.bytes)).Get());
    EXPECT_THAT(mainProgram->Runs(), IsEmpty());
    EXPECT_THAT(archiver->Runs(), IsEmpty());
  }
}

TEST_F(HostileInputs, ADropListRunningToTheEndOfItsMemoryIsNotReadBeyondIt) {
  Install();
  const std::wstring file = scratch.File(L"a.txt");
  // The block as a list that lies at the end of readable memory and never ends: whoever reads
  // one character past it crashes the test.
  FencedBuffer fence;
  // The path's last character is the block's last: neither its terminator nor the empty name is
  // added.
  const std::string bytes = DropHeader(sizeof(DROPFILES)) + Utf16Bytes(file);
  const auto placed = fence.Place(bytes);
  UseEverything(BlockDropObject(placed.data(), BlockOwner::kCaller).Get());
  EXPECT_THAT(mainProgram->Runs(), IsEmpty());
}

TEST_F(HostileInputs, ALyingDriverLeavesTheHostAlive) {
  Install();
  const std::wstring mountPoint = scratch.Folder(L"mnt");
  const std::wstring container = Container();
  // Held for the whole test, so that where the device is played by patched imports, each load
  // below is this same module.
  const LoadedModule held;
  // Declared after the held module, so that it goes first, while the module it was given is still
  // loaded.
  StandInBus bus(held.Handle());
  const std::wstring unterminated = L"E:\\" + std::wstring(400, L'z');
  struct Case {
    const char* what;
    std::vector<BusMount> mounts;
    bus::Reply reply;
  };
  // The good mounts beside the damaged ones give the module something to find if it reads on. Both
  // overlong names, 403 and 300 characters, are past MAX_PATH.
  for (const Case& c : {
           Case{"answers unsigned",
                {{mountPoint + L'\\', L"E:\\box.qoc"}},
                bus::Reply::kWithoutSignature},
           Case{"fills the container's field",
                {{mountPoint + L'\\', unterminated}, {L"K:\\", container}},
                bus::Reply::kNormal},
           Case{"fills the mount point's field",
                {{std::wstring(300, L'm'), container}, {mountPoint + L'\\', L"E:\\"}},
                bus::Reply::kNormal},
       }) {
    SCOPED_TRACE(c.what);
    // Both are set for each case, or the second would still be answered without a signature.
    bus.SetMounts(c.mounts);
    bus.SetReply(c.reply);
    // Asks from both ends: by the folder where something is mounted, then by the container that
    // may be mounted.
    UseEverything(FileDropObject({mountPoint}).Get());
    UseEverything(FileDropObject({container}).Get());
  }
}

}  // namespace
}  // namespace orvelline
