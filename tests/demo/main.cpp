// Drives the registered extension as the shell would.

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <utility>

#include "core/memory/owned.h"
#include "shellext/server/class_id.h"
#include "tests/demo/pages.h"

int wmain() {
  using namespace orvelline;
  OleInitialize(nullptr);
  ComHolder<IUnknown> object;
  const HRESULT result =
      CoCreateInstance(kShellExtClassId, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(object.Put()));
  std::printf("CoCreateInstance: 0x%08lX\n", result);
  if (FAILED(result)) return 1;
  for (const auto& [name, id] : {std::pair{"IContextMenu", IID_IContextMenu},
                                 {"IShellExtInit", IID_IShellExtInit},
                                 {"IPersistFile", IID_IPersistFile},
                                 {"IShellPropSheetExt", IID_IShellPropSheetExt},
                                 {"IDropTarget", IID_IDropTarget}}) {
    ComHolder<IUnknown> part;
    object->QueryInterface(id, reinterpret_cast<void**>(part.Put()));
    std::printf("  %-20s %s\n", name, part ? "served" : "missing");
  }
  object.Close();

  // Pictures go into build/, two folders above this program.
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring build = self;
  for (int up = 0; up < 3; ++up) build.resize(build.rfind(L'\\'));
  ShowPages(build);
}
