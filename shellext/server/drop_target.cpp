// The extension object's drop role: files dropped onto a container or an archive are handed to
// the program that adds them.
#include "core/text/bounded_text.h"
#include "shellext/launch/command_line.h"
#include "shellext/launch/launchers.h"
#include "shellext/launch/list_file.h"
#include "shellext/menu/context_menu.h"
#include "shellext/server/boundary.h"
#include "shellext/server/shell_ext.h"

namespace orvelline {
namespace {

constexpr wchar_t kContainerExtension[] = L".qoc";

// A drop is carried out as a copy whatever the source allows: the program reads the files after
// the drop has ended, so the source must keep them. While the files are dragged, a copy is
// chosen where the source allows one, and otherwise one of the effects that it does allow, since
// an answer of no effect there would make the host drop nothing at all.
DWORD DragEffect(DWORD proposed) {
  for (const DWORD effect : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK}) {
    if (proposed & effect) return effect;
  }
  return DROPEFFECT_NONE;
}

// The answer to a drop that started its program. A source that allows no copy is told that
// nothing happened to its files, so that it keeps them.
DWORD DropEffect(DWORD proposed) {
  return (proposed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

}  // namespace

HRESULT CShellExt::GetClassID(CLSID* /*classId*/) noexcept {
  return E_FAIL;
}

HRESULT CShellExt::IsDirty() noexcept {
  return S_FALSE;
}

HRESULT CShellExt::Load(LPCOLESTR fileName, DWORD /*mode*/) noexcept {
  // A target that does not fit is not cut to another file's name: a drop onto it starts nothing.
  m_dropTargetTooLong = !StrCopyWhole(m_firstFile, fileName, MAX_PATH);
  return S_OK;
}

HRESULT CShellExt::Save(LPCOLESTR /*fileName*/, BOOL /*remember*/) noexcept {
  return E_FAIL;
}

HRESULT CShellExt::SaveCompleted(LPCOLESTR /*fileName*/) noexcept {
  return E_FAIL;
}

HRESULT CShellExt::GetCurFile(LPOLESTR* /*fileName*/) noexcept {
  return E_FAIL;
}

HRESULT CShellExt::DragEnter(IDataObject* /*dataObject*/, DWORD /*keyState*/, POINTL /*point*/,
                             DWORD* effect) noexcept {
  if (effect) *effect = DragEffect(*effect);
  return S_OK;
}

HRESULT CShellExt::DragOver(DWORD /*keyState*/, POINTL /*point*/, DWORD* effect) noexcept {
  if (effect) *effect = DragEffect(*effect);
  return S_OK;
}

HRESULT CShellExt::DragLeave() noexcept {
  return S_OK;
}

HRESULT CShellExt::Drop(IDataObject* dataObject, DWORD /*keyState*/, POINTL /*point*/,
                        DWORD* effect) noexcept {
  return Guarded([&]() -> HRESULT {
    const DWORD allowed = effect ? DropEffect(*effect) : DROPEFFECT_COPY;
    if (effect) *effect = DROPEFFECT_NONE;
    if (!dataObject) return E_INVALIDARG;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM received{};
    const HRESULT asked = dataObject->GetData(&format, &received);
    if (FAILED(asked)) return asked;
    // Whatever success the source reports, the medium is the drop's to release.
    const MediumHolder medium(received);
    if (asked != S_OK || received.tymed != TYMED_HGLOBAL) return asked;
    const auto drop = static_cast<HDROP>(received.hGlobal);
    // A list of no names, or one that never ends inside its block, has nothing to add.
    if (cFileList(drop).GetCount() == 0) return S_OK;
    if (m_dropTargetTooLong || !m_firstFile[0]) {
      ShowStartError(m_dropTargetTooLong ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME,
                     m_firstFile);
      return S_OK;
    }
    const HRESULT started = EndsWithAny(m_firstFile, kContainerExtension)
                                ? RunProductCommand(kAddCommand, drop, m_firstFile)
                                : RunArchiverCommand(drop, kArchiverAdd, m_firstFile);
    if (started == S_OK && effect) *effect = allowed;
    return S_OK;
  });
}

}  // namespace orvelline
