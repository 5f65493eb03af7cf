// The property-sheet role of the extension object: which page, if any, a selection gets.
#include <windows.h>

#include <shellapi.h>

#include "core/memory/owned.h"
#include "shellext/menu/context_menu.h"
#include "shellext/server/boundary.h"
#include "shellext/server/shell_ext.h"

namespace orvelline {
namespace {

// The one item of the selection, into `path` (MAX_PATH characters). A selection of several items
// or none, and an item whose path does not fit, give no path: a cut path names another file.
bool TakeSingleItem(IDataObject* dataObject, wchar_t* path) {
  if (!dataObject) return false;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  MediumHolder medium;
  if (FAILED(dataObject->GetData(&format, medium.Put()))) return false;
  const auto drop = static_cast<HDROP>(medium.Get().hGlobal);
  if (!drop || DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1) return false;
  if (DragQueryFileW(drop, 0, nullptr, 0) >= MAX_PATH) return false;
  return DragQueryFileW(drop, 0, path, MAX_PATH) != 0;
}

}  // namespace

HRESULT CShellExt::AddPages(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam) noexcept {
  Guarded([&] {
    // Without the main program there is no page, for archives too.
    if (m_versionClass == 0) return S_OK;
    if (!TakeSingleItem(m_dataObject.Get(), m_pageFile)) return S_OK;
    if (EndsWithAny(m_pageFile, L".plq")) {
      AddArchivePage(addPage, lParam);
    } else {
      AddContainerPage(addPage, lParam);
    }
    return S_OK;
  });
  return S_OK;
}

HRESULT CShellExt::ReplacePage(EXPPS, LPFNSVADDPROPSHEETPAGE, LPARAM) noexcept {
  return E_FAIL;
}

}  // namespace orvelline
