// The built module as a long-lived host uses it: the family installed, a selection, and the
// three things the shell does with it (a right-click, a command, a sheet), each done whole.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/shellext/installed_family.h"
#include "tests/shellext/pages/page_sheet.h"
#include "tests/support/resource_gauge.h"

namespace orvelline {

class HostRun : public InstalledFamily {
 protected:
  HostRun() { unmanagedWindows.SetText({}, L"Managed", L"N"); }

  // The shipped module rather than the checked one: it is what the host keeps loaded.
  void UseShippedModule() {
    module = std::make_unique<LoadedModule>(BuiltFile(L"..\\OVShExt.dll"));
  }

  // A right-click on `names`: the menu's texts, the menu and the object gone again.
  std::vector<std::wstring> RightClick(const std::vector<std::wstring>& names) {
    return Menu(names).Texts();
  }

  // The same where the module may fail to make its object: the result then says so. The menu
  // holds the host's own `hostItems` (ids from 1), and the module's items go in at `position`.
  BuiltMenu MenuOrError(const std::vector<std::wstring>& names,
                        const std::vector<std::wstring>& hostItems = {}, UINT position = 0) {
    BuiltMenu built;
    built.menu.Reset(CreatePopupMenu());
    UINT hostId = 1;
    for (const std::wstring& text : hostItems) {
      AppendMenuW(built.menu.Get(), MF_STRING, hostId++, text.c_str());
    }
    built.object = Module().Create<IContextMenu>();
    if (!built.object) return built;
    built.result = As<IShellExtInit>(built.object.Get())
                       ->Initialize(nullptr, FileDropObject(names).Get(), nullptr);
    if (SUCCEEDED(built.result)) {
      built.result =
          built.object->QueryContextMenu(built.menu.Get(), position, kFirstId, 0x7FFF, 0);
    }
    return built;
  }

  // A sheet for the one item `name`, its page shown, `look` run on it, and the sheet closed
  // again. False, without a look, when there is no page or no object to ask for one.
  bool LookAtSheet(const std::wstring& name, const std::function<void(PageSheet&)>& look) {
    auto object = Module().Create<IShellExtInit>();
    if (!object) return false;
    object->Initialize(nullptr, FileDropObject({name}).Get(), nullptr);
    PageSheet sheet(As<IShellPropSheetExt>(object.Get()).Get());
    if (sheet.Added() != 1) return false;
    look(sheet);
    return true;
  }

  // The text of the page's path field; empty without a page.
  std::wstring Sheet(const std::wstring& name, int pathControl) {
    std::wstring text;
    LookAtSheet(name, [&](PageSheet& sheet) { text = sheet.Text(pathControl); });
    return text;
  }

  static ResourceUse Measure() { return MeasureUse(); }

 private:
  // The virtual display has no window manager, and Wine waits two seconds for one to withdraw
  // each managed top-level window that goes. The program's windows go unmanaged instead. Wine
  // reads this when the process makes its first window, which comes later.
  ScratchKey unmanagedWindows{HKEY_CURRENT_USER,
                              L"Software\\Wine\\AppDefaults\\host_tests.exe\\X11 Driver"};
};

// What Wine may keep in its own caches of the heap between two measurements. A heap with pools
// (see resource_gauge.cpp) may also open one more pool of a size whose live blocks reach a new
// height, up to 31 blocks of 1,008 bytes: 200 loads and unloads were seen to open one of 384-byte
// blocks (12 KB), 2,000 right-clicks and 200 sheets none.
inline int64_t HeapSlack() {
  constexpr int64_t kCaches = int64_t{16} * 1024;
  constexpr int64_t kLargestPool = 31 * 1008 + 24;
  return HeapPoolsSmallBlocks() ? kCaches + kLargestPool : kCaches;
}

// Holds two measurements to the same counts, and the heap to the slack.
inline void ExpectSameUse(const ResourceUse& before, const ResourceUse& after) {
  EXPECT_EQ(after.handles, before.handles) << after.Describe() << " after " << before.Describe();
  EXPECT_EQ(after.gdiObjects, before.gdiObjects)
      << after.Describe() << " after " << before.Describe();
  EXPECT_EQ(after.userObjects, before.userObjects)
      << after.Describe() << " after " << before.Describe();
  EXPECT_LE(after.heapBytes - before.heapBytes, HeapSlack())
      << after.Describe() << " after " << before.Describe();
}

}  // namespace orvelline
