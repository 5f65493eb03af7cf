// The family installed into a scratch folder as its installer would put it, with the maker's keys
// of the test's own, and the extension's menu built over a selection as the shell builds it.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/support/family.h"
#include "tests/support/loaded_module.h"
#include "tests/support/scratch.h"
#include "tests/support/shell_selection.h"

namespace orvelline {

struct Installed {
  // Built stand-ins; empty: not installed.
  std::wstring mainProgram = L"Orvelline.exe";
  std::wstring wiper = L"Tevrin.exe";
  std::wstring archiver = L"Pelloquin.exe";
  bool taskManager = true;
};

class InstalledFamily : public testing::Test {
 protected:
  // Installs the programs in "<scratch>\Quarne Apps\Orvelline" (a folder with a blank, so that
  // every program path needs quotes) under one uninstall entry, as generation 8.
  void Install(const Installed& programs = {}) {
    const std::wstring folder = scratch.Folder(L"Quarne Apps\\Orvelline");
    entry.emplace(L"Orvelline", folder);
    maker.Create(L"Orvelline\\8.0");
    const auto put = [&](std::optional<FamilyProgram>& program, const std::wstring& built,
                         const wchar_t* name) {
      if (!built.empty()) program.emplace(built, folder + L'\\' + name + L".exe");
    };
    put(mainProgram, programs.mainProgram, L"Orvelline");
    put(wiper, programs.wiper, L"Tevrin");
    put(archiver, programs.archiver, L"Pelloquin");
    if (programs.taskManager && !programs.wiper.empty()) {
      taskManager.emplace(L"TevrinTM.exe", folder + L"\\TevrinTM.exe");
    }
  }

  struct BuiltMenu {
    MenuHolder menu;
    HRESULT result = E_FAIL;
    ComHolder<IContextMenu> object;

    UINT Used() const { return HRESULT_CODE(result); }
    std::vector<std::wstring> Texts() const { return MenuTexts(menu.Get()); }
    // The command offset of the item with this text, searched in submenus too.
    UINT Offset(const std::wstring& text) const {
      for (const MenuEntry& item : MenuEntries(menu.Get())) {
        if (item.text == text) return item.id - kFirstId;
        for (const MenuEntry& inner : item.submenu) {
          if (inner.text == text) return inner.id - kFirstId;
        }
      }
      ADD_FAILURE() << "no item " << ToUtf8(text);
      return 0xFFFF;
    }
    HRESULT Invoke(UINT offset) const {
      CMINVOKECOMMANDINFO info{};
      info.cbSize = sizeof info;
      info.lpVerb = MAKEINTRESOURCEA(offset);
      info.nShow = SW_SHOWNORMAL;
      return object->InvokeCommand(&info);
    }
    HRESULT Invoke(const std::wstring& text) const { return Invoke(Offset(text)); }
  };

  static constexpr UINT kFirstId = 100;

  // The menu for a selection, or for a right-drag onto `dropFolder`.
  BuiltMenu Menu(IDataObject* selection, const wchar_t* dropFolder = nullptr,
                 UINT flags = CMF_NORMAL, UINT lastId = 0x7FFF) {
    BuiltMenu built;
    built.menu.Reset(CreatePopupMenu());
    built.object = Module().Create<IContextMenu>();
    std::optional<FolderIdList> folder;
    if (dropFolder) folder.emplace(dropFolder);
    As<IShellExtInit>(built.object.Get())
        ->Initialize(folder ? folder->Get() : nullptr, selection, nullptr);
    built.result = built.object->QueryContextMenu(built.menu.Get(), 0, kFirstId, lastId, flags);
    return built;
  }
  BuiltMenu Menu(const std::vector<std::wstring>& names) {
    return Menu(FileDropObject(names).Get());
  }

  // Loaded on first use, so that the family is installed before the module looks for it.
  const LoadedModule& Module() {
    if (!module) module = std::make_unique<LoadedModule>();
    return *module;
  }

  ScratchFolder scratch;
  ScratchKey maker{HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne", KEY_WOW64_32KEY};
  ScratchKey archiverFlags{HKEY_CURRENT_USER, L"SOFTWARE\\Quarne\\Pelloquin"};
  ScratchKey folderContainers{HKEY_CLASSES_ROOT, L".ovf"};
  ScratchKey otherEntries[2] = {
      {HKEY_LOCAL_MACHINE, std::wstring(UninstallEntry::kKeyPath) + L"Tevrin", KEY_WOW64_32KEY},
      {HKEY_LOCAL_MACHINE, std::wstring(UninstallEntry::kKeyPath) + L"Pelloquin", KEY_WOW64_32KEY}};
  std::optional<UninstallEntry> entry;
  std::optional<FamilyProgram> mainProgram;
  std::optional<FamilyProgram> wiper;
  std::optional<FamilyProgram> archiver;
  std::optional<FamilyProgram> taskManager;
  // Last, so that it is unloaded before the keys and files go.
  std::unique_ptr<LoadedModule> module;
};

}  // namespace orvelline
