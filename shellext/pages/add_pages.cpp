// The property-sheet role of the extension object: which page, if any, a selection gets.
#include <windows.h>

#include <shellapi.h>

#include "core/memory/owned.h"
#include "shellext/launch/list_file.h"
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
  // Counted within the block first: the shell's own count reads on until it finds the empty
  // name, also beyond a damaged list's end.
  const cFileList list(static_cast<HDROP>(medium.Get().hGlobal));
  return list.GetCount() == 1 && list.GetFile(0, path, MAX_PATH);
}

}  // namespace

HRESULT CShellExt::AddPages(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam) noexcept {
  Guarded([&] {
    // Without the main program there is no page, for archives too.
    if (m_versionClass == 0) return S_OK;
    if (!TakeSingleItem(m_dataObject.Get(), m_pageFile)) return S_OK;
    // A folder bearing an archive's name is no archive: the archive program would be started on
    // it, and the sheet held until it ends. It may still be a mounted drive's folder.
    if (EndsWithAny(m_pageFile, L".plq") && !IsExistingDirectory(m_pageFile)) {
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
