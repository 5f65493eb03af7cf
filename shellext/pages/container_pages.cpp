#include "shellext/pages/container_pages.h"

#include <cstdlib>

#include "core/text/bounded_text.h"
#include "resources/ids.h"
#include "services/language/dialog_translation.h"
#include "shellext/launch/command_line.h"
#include "shellext/launch/launchers.h"
#include "shellext/menu/context_menu.h"
#include "shellext/pages/container_info.h"
#include "shellext/pages/property_page.h"
#include "shellext/product/product_link.h"
#include "shellext/server/boundary.h"
#include "shellext/server/shell_ext.h"

namespace orvelline {
namespace {

constexpr wchar_t kNoProgram[] = L"Empty";

// `change` marks the container page, which has the "&Change..." button.
void OnCommand(HWND page, WPARAM wParam, bool change) {
  const auto* block = PageBlock<ContainerPageData>(page);
  if (change && block && LOWORD(wParam) == IDC_CHANGE) {
    // The main program has ended when this returns; the page shows what it changed.
    if (RunProgram(true, block->program, kPropertyCommand, block->container) != kNotStarted)
      ShowContainerInfo(page, block->container);
  } else if (change && LOWORD(wParam) == IDC_AUTO_MOUNT) {
    UpdateDriveCombo(page, nullptr);
  }
  MarkPageChanged(page);
}

// Only a dialog with the auto-mount check box has a setting to apply. The container page takes
// the drive from its list, the drive page its own drive.
void OnApply(HWND page, bool change) {
  const auto* block = PageBlock<ContainerPageData>(page);
  if (!block || !GetDlgItem(page, IDC_AUTO_MOUNT)) return;
  const bool on = IsDlgButtonChecked(page, IDC_AUTO_MOUNT) == BST_CHECKED;
  if (change) {
    wchar_t drive[MAX_PATH] = {};
    GetDlgItemTextW(page, IDC_DRIVE_LIST, drive, MAX_PATH);
    g_productLink.SetAutoMount(block->container, drive, on);
  } else {
    g_productLink.SetAutoMount(block->container, block->drive, on);
  }
}

INT_PTR HandlePageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, bool change) {
  switch (message) {
    case WM_INITDIALOG:
      TranslatePropertyPage(page);
      if (const auto* block = KeepPageBlock<ContainerPageData>(page, lParam))
        ShowContainerInfo(page, block->container);
      return TRUE;
    case WM_COMMAND:
      OnCommand(page, wParam, change);
      return TRUE;
    case WM_NOTIFY:
      if (const auto* header = reinterpret_cast<const NMHDR*>(lParam);
          header && header->code == static_cast<UINT>(PSN_APPLY))
        OnApply(page, change);
      return TRUE;
    case WM_DESTROY:
      ForgetPageBlock(page);
      return TRUE;
    default:
      return FALSE;
  }
}

// No exception may leave a dialog procedure: the common controls' frames beneath it cannot be
// unwound. Without memory, a message counts as not handled.
INT_PTR GuardedPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, bool change) {
  INT_PTR handled = FALSE;
  Guarded([&] {
    handled = HandlePageMessage(page, message, wParam, lParam, change);
    return S_OK;
  });
  return handled;
}

}  // namespace

INT_PTR CALLBACK ContainerPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedPageMessage(page, message, wParam, lParam, true);
}

INT_PTR CALLBACK DrivePageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedPageMessage(page, message, wParam, lParam, false);
}

void CShellExt::AddContainerPage(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam) {
  UINT dialogId = 0;
  DLGPROC procedure = nullptr;
  wchar_t program[MAX_PATH];
  const wchar_t* container = nullptr;
  // Only a file is a container: a folder of a container's name that is no mounted drive gets no
  // page, rather than a page that cannot read it.
  const bool folder = IsExistingDirectory(m_pageFile);
  if (folder && g_productLink.GetDriveContainer(m_mountedContainer, m_pageFile)) {
    StrCopyW(m_pageDrive, m_pageFile, MAX_PATH, Terminator::kForce);
    dialogId = IDD_DRIVE_PAGE;
    procedure = DrivePageDlgProc;
    StrCopyW(program, kNoProgram, MAX_PATH, Terminator::kForce);
    container = m_mountedContainer;
  } else if (!folder && EndsWithAny(m_pageFile, L".qoc", L".ovf")) {
    GetContainerMountInfo(m_pageFile);
    dialogId = IDD_CONTAINER_PAGE;
    procedure = ContainerPageDlgProc;
    g_productLink.CopyMainProgramPath(program);
    container = m_pageFile;
  } else {
    return;
  }

  auto* block = static_cast<ContainerPageData*>(std::calloc(1, sizeof(ContainerPageData)));
  if (!block) return;
  StrCopyW(block->program, program, MAX_PATH, Terminator::kForce);
  StrCopyW(block->container, container, MAX_PATH, Terminator::kForce);
  StrCopyW(block->drive, m_pageDrive, MAX_PATH, Terminator::kForce);
  AddPropertyPage(addPage, lParam, {dialogId, procedure, IDS_CONTAINER_PAGE_TITLE, block});
}

}  // namespace orvelline
