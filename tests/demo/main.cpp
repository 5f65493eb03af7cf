// Drives the registered extension as the shell would: installs the family's stand-in programs,
// prints the menu for a few sample selections, saves a picture of an open menu, chooses a command
// and prints what the program received, then saves pictures of the property pages under build/.
// With paths as arguments, prints the menu for that selection instead.

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/memory/owned.h"
#include "shellext/server/class_id.h"
#include "tests/demo/pages.h"
#include "tests/support/family.h"
#include "tests/support/scratch.h"
#include "tests/support/shell_selection.h"
#include "tests/support/stand_in_bus.h"
#include "tests/support/window_picture.h"

namespace orvelline {
namespace {

constexpr UINT kFirstId = 1;

ComHolder<IContextMenu> NewObject() {
  ComHolder<IContextMenu> object;
  CoCreateInstance(kShellExtClassId, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(object.Put()));
  return object;
}

struct Menu {
  ComHolder<IContextMenu> object;
  MenuHolder menu;
};

Menu ShowMenu(const std::wstring& title, const std::vector<std::wstring>& names) {
  Menu shown{NewObject(), MenuHolder(CreatePopupMenu())};
  std::printf("\n%s\n", ToUtf8(title).c_str());
  if (!shown.object) {
    std::printf("  the extension is not registered\n");
    return shown;
  }
  ComHolder<IShellExtInit> init;
  shown.object->QueryInterface(IID_PPV_ARGS(init.Put()));
  init->Initialize(nullptr, FileDropObject(names).Get(), nullptr);
  const HRESULT result =
      shown.object->QueryContextMenu(shown.menu.Get(), 0, kFirstId, 0x7FFF, CMF_NORMAL);
  for (const std::wstring& text : MenuTexts(shown.menu.Get())) {
    std::printf("  %s\n", ToUtf8(text).c_str());
  }
  std::printf("  (%ld command ids)\n", HRESULT_CODE(result));
  return shown;
}

void Choose(const Menu& shown, const std::wstring& text, const FamilyProgram& program) {
  for (const MenuEntry& entry : MenuEntries(shown.menu.Get())) {
    if (entry.text != text) continue;
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = MAKEINTRESOURCEA(entry.id - kFirstId);
    std::printf("\nChoosing \"%s\": 0x%08lX\n", ToUtf8(text).c_str(),
                shown.object->InvokeCommand(&info));
    const ProgramRun run = program.WaitForRuns(1).back();
    std::printf("The program received:\n  %s\n", ToUtf8(run.commandLine).c_str());
    for (const std::string& list : run.lists) {
      std::printf("and the list file:\n");
      for (const std::wstring& line : ListLines(list)) {
        std::printf("  %s\n", ToUtf8(line).c_str());
      }
    }
    return;
  }
}

// The product as its installer leaves it, with stand-ins for the family's programs in its folder,
// for as long as this object lives: without it the extension finds no family and shows nothing.
class InstalledFamily {
 public:
  InstalledFamily() { maker_.Create(L"Orvelline\\8.0"); }

  const FamilyProgram& Wiper() const { return wiper_; }

 private:
  static constexpr const wchar_t* kFolder = L"C:\\Program Files\\Quarne\\Orvelline";

  UninstallEntry entry_{L"Orvelline", kFolder};
  ScratchKey maker_{HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne", KEY_WOW64_32KEY};
  FamilyProgram main_{L"Orvelline.exe", std::wstring(kFolder) + L"\\Orvelline.exe"};
  FamilyProgram wiper_{L"Tevrin.exe", std::wstring(kFolder) + L"\\Tevrin.exe"};
  FamilyProgram taskManager_{L"TevrinTM.exe", std::wstring(kFolder) + L"\\TevrinTM.exe"};
  FamilyProgram archiver_{L"Pelloquin-2.06.exe", std::wstring(kFolder) + L"\\Pelloquin.exe"};
};

// What the timer of an open menu needs: where the picture goes, and how long it may wait.
struct MenuPicture {
  const std::wstring* path;
  int ticksLeft;
};

// Runs inside the menu's own loop: once the menu's window is on the screen, pictures it and closes
// the menu, so that nobody has to; gives up after a while, so that the demonstration never waits.
void CALLBACK OnMenuTick(HWND owner, UINT /*message*/, UINT_PTR timer, DWORD /*time*/) {
  auto* picture = reinterpret_cast<MenuPicture*>(GetWindowLongPtrW(owner, GWLP_USERDATA));
  const HWND menu = FindWindowW(L"#32768", nullptr);
  if (menu && IsWindowVisible(menu)) {
    UpdateWindow(menu);
    SaveWindowPicture(menu, *picture->path);
  } else if (--picture->ticksLeft > 0) {
    return;
  }
  KillTimer(owner, timer);
  EndMenu();
}

// Opens `shown` as the shell opens a context menu, on a window of this program's own.
void SaveMenuPicture(const Menu& shown, const std::wstring& path) {
  const Holder<HWND, DestroyWindow> owner(CreateWindowExW(
      WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  MenuPicture picture{&path, 100};
  SetWindowLongPtrW(owner.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&picture));
  ShowWindow(owner.Get(), SW_SHOWNOACTIVATE);
  SetForegroundWindow(owner.Get());
  SetTimer(owner.Get(), 1, 50, OnMenuTick);
  std::printf("\nThe menu of the file, open:\n");
  TrackPopupMenuEx(shown.menu.Get(), TPM_RETURNCMD | TPM_NONOTIFY, 20, 20, owner.Get(), nullptr);
  KillTimer(owner.Get(), 1);
}

int Demonstrate(const std::wstring& pictureFolder) {
  const InstalledFamily family;

  const ScratchFolder samples;
  const std::wstring file = samples.File(L"report.doc", "text");
  const std::wstring other = samples.File(L"notes.txt", "text");
  const std::wstring archive = samples.File(L"photos.plq", "archive");
  const std::wstring mounted = samples.Folder(L"mounted");

  // The extension's module is loaded by the first object; the bus answers it from then on.
  const ComHolder<IContextMenu> first = NewObject();
  std::optional<StandInBus> bus;
  if (const HMODULE module = GetModuleHandleW(L"OVShExt.dll")) {
    bus.emplace(module);
    bus->SetMounts({{mounted + L'\\', L"C:\\containers\\docs.ovf"}});
  }

  const Menu ofFile = ShowMenu(L"A file: " + file, {file});
  ShowMenu(L"Two files", {file, other});
  ShowMenu(L"A folder: " + samples.Path(), {samples.Path()});
  ShowMenu(L"An archive: " + archive, {archive});
  ShowMenu(L"A drive root: C:\\", {L"C:\\"});
  ShowMenu(L"A mounted drive: " + mounted, {mounted});
  SaveMenuPicture(ofFile, pictureFolder + L"\\menu.bmp");
  Choose(ofFile, L"&Delete with wiping", family.Wiper());
  return 0;
}

}  // namespace
}  // namespace orvelline

int wmain(int count, wchar_t** arguments) {
  using namespace orvelline;
  OleInitialize(nullptr);
  if (count > 1) {
    const InstalledFamily family;
    ShowMenu(L"The selection", std::vector<std::wstring>(arguments + 1, arguments + count));
    return 0;
  }
  // Pictures go into build/, two folders above this program.
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring build = self;
  for (int up = 0; up < 3; ++up) build.resize(build.rfind(L'\\'));

  const int result = Demonstrate(build);
  // The menus' module goes, so that the pages find the family that they install themselves.
  CoFreeUnusedLibraries();
  ShowPages(build);
  return result;
}
