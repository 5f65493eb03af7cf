// Drives the registered extension as the shell would: installs the family's stand-in programs,
// prints the menu for a few sample selections, chooses a command and prints what the program
// received. With paths as arguments, prints the menu for that selection instead.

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

namespace orvelline {
namespace {

// Menu ids start here, whereas InvokeCommand takes offsets from it, so Choose subtracts it again.
constexpr UINT kFirstId = 1;

// The holder stays empty when the class cannot be created; ShowMenu tests for that.
ComHolder<IContextMenu> NewObject() {
  ComHolder<IContextMenu> object;
  CoCreateInstance(kShellExtClassId, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(object.Put()));
  return object;
}

// Keeps the menu with the object that filled it, since a command's offset means something only to
// that object.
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
  // The object has to learn the selection before it is asked for its menu items, which depend on
  // it.
  init->Initialize(nullptr, FileDropObject(names).Get(), nullptr);
  const HRESULT result =
      shown.object->QueryContextMenu(shown.menu.Get(), 0, kFirstId, 0x7FFF, CMF_NORMAL);
  for (const std::wstring& text : MenuTexts(shown.menu.Get())) {
    std::printf("  %s\n", ToUtf8(text).c_str());
  }
  // On success the low 16 bits hold the highest offset used plus one, so offsets 0 to 2 print as
  // 3.
  std::printf("  (%ld command ids)\n", HRESULT_CODE(result));
  return shown;
}

// Finds the entry by its exact text, ampersand included, and does nothing when the menu has no
// such entry.
void Choose(const Menu& shown, const std::wstring& text, const FamilyProgram& program) {
  for (const MenuEntry& entry : MenuEntries(shown.menu.Get())) {
    if (entry.text != text) continue;
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    // A verb pointer whose high word is zero is read as a command offset, not as a name: id 3 is
    // passed as 2.
    info.lpVerb = MAKEINTRESOURCEA(entry.id - kFirstId);
    std::printf("\nChoosing \"%s\": 0x%08lX\n", ToUtf8(text).c_str(),
                shown.object->InvokeCommand(&info));
    // The command starts a separate process, so its record has to be waited for before it can be
    // printed.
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

int Demonstrate() {
  const std::wstring folder = L"C:\\Program Files\\Quarne\\Orvelline";
  const UninstallEntry entry(L"Orvelline", folder);
  // The key goes into the 32-bit view of the registry, whatever the bitness of this program.
  const ScratchKey maker(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne", KEY_WOW64_32KEY);
  maker.Create(L"Orvelline\\8.0");
  const FamilyProgram main(L"Orvelline.exe", folder + L"\\Orvelline.exe");
  const FamilyProgram wiper(L"Tevrin.exe", folder + L"\\Tevrin.exe");
  const FamilyProgram taskManager(L"TevrinTM.exe", folder + L"\\TevrinTM.exe");
  const FamilyProgram archiver(L"Pelloquin-2.06.exe", folder + L"\\Pelloquin.exe");

  const ScratchFolder samples;
  const std::wstring file = samples.File(L"report.doc", "text");
  const std::wstring other = samples.File(L"notes.txt", "text");
  const std::wstring archive = samples.File(L"photos.plq", "archive");
  const std::wstring mounted = samples.Folder(L"mounted");

  // The extension's module is loaded by the first object; the bus answers it from then on.
  const ComHolder<IContextMenu> first = NewObject();
  // Stays empty when the extension could not be loaded, as there is then no module to attach to;
  // the menus below still run and report it.
  std::optional<StandInBus> bus;
  if (const HMODULE module = GetModuleHandleW(L"OVShExt.dll")) {
    bus.emplace(module);
    bus->SetMounts({{mounted + L'\\', L"C:\\containers\\docs.ovf"}});
  }

  // This menu is kept because a command is chosen from it at the end; the others are dropped as
  // soon as they are printed.
  const Menu ofFile = ShowMenu(L"A file: " + file, {file});
  ShowMenu(L"Two files", {file, other});
  ShowMenu(L"A folder: " + samples.Path(), {samples.Path()});
  ShowMenu(L"An archive: " + archive, {archive});
  ShowMenu(L"A drive root: C:\\", {L"C:\\"});
  ShowMenu(L"A mounted drive: " + mounted, {mounted});
  Choose(ofFile, L"&Delete with wiping", wiper);
  return 0;
}

}  // namespace
}  // namespace orvelline

int wmain(int count, wchar_t** arguments) {
  using namespace orvelline;
  // COM has to be ready on this thread before the first object is created.
  OleInitialize(nullptr);
  if (count > 1) {
    ShowMenu(L"The selection", std::vector<std::wstring>(arguments + 1, arguments + count));
    return 0;
  }
  // All objects of the demonstration are local to that call, so they are released by the time
  // unused modules are freed; one still held would keep the module loaded.
  const int result = Demonstrate();
  // The menus' module goes, so that the pages find the family that they install themselves.
  CoFreeUnusedLibraries();

  // Pictures go into build/, two folders above this program.
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring build = self;
  // The first cut removes the program's name and the next two remove folders: build\a\b\demo.exe
  // becomes build.
  for (int up = 0; up < 3; ++up) build.resize(build.rfind(L'\\'));
  ShowPages(build);
  return result;
}
