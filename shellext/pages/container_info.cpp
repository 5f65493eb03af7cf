#include "shellext/pages/container_info.h"

#include <cwchar>

#include "core/memory/owned.h"
#include "core/text/bounded_text.h"
#include "core/text/format.h"
#include "resources/ids.h"
#include "services/files/long_path.h"
#include "services/language/resource_strings.h"
#include "shellext/pages/container_header.h"
#include "shellext/product/product_link.h"
#include "shellext/product/settings.h"
#include "shellext/server/module.h"

namespace orvelline {
namespace {

constexpr wchar_t kUndefined[] = L"UNDEFINED";
constexpr int kComputerNameChars = 100;
constexpr int kFullAccessChars = 512;

// A string of the module's table, translated; `check` refuses a translation whose placeholders
// differ from the English ones.
template <int Capacity>
const wchar_t* ResText(UINT id, wchar_t (&text)[Capacity],
                       CheckPlaceholders check = CheckPlaceholders::kNo) {
  if (LoadResString(g_hInstance, id, text, Capacity, Translate::kYes, check) <= 0) text[0] = 0;
  return text;
}

void SetText(HWND page, int id, const wchar_t* text) {
  if (const HWND control = GetDlgItem(page, id)) SetWindowTextW(control, text);
}

// The header's bytes, or the string that names why the file gives none. The file is closed
// before anything is shown about it.
UINT ReadHeaderBytes(const wchar_t* container, uint8_t (&header)[kContainerHeaderSize]) {
  const HandleHolder file(CreateFileLong(container, GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return IDS_FILE_OPEN_ERROR;
  DWORD read = 0;
  if (!ReadFile(file.Get(), header, kContainerHeaderSize, &read, nullptr) ||
      read != kContainerHeaderSize)
    return IDS_FILE_READ_ERROR;
  return 0;
}

void ShowFileError(HWND page, const wchar_t* container, UINT captionId) {
  wchar_t caption[MAX_PATH];
  ShowMessageBox(page, container, ResText(captionId, caption), MB_ICONERROR);
}

void ShowHeaderFields(HWND page, const ContainerHeaderInfo& info) {
  if (!info.valid) {
    wchar_t unreadable[MAX_PATH];
    ResText(IDS_HEADER_UNREADABLE, unreadable);
    for (const int id : {IDC_DESCRIPTION, IDC_ALGORITHM, IDC_KEY_GENERATOR})
      SetText(page, id, unreadable);
    return;
  }
  SetText(page, IDC_DESCRIPTION, info.description);
  wchar_t name[MAX_PATH];
  SetText(page, IDC_ALGORITHM, GetAlgorithmText(info.algorithmId, name, MAX_PATH));
  SetText(page, IDC_KEY_GENERATOR, GetKeyGeneratorText(info.keyGeneratorId, name, MAX_PATH));
}

void ShowDrive(HWND page, bool mounted, const wchar_t* drive, bool readOnly) {
  wchar_t text[2 * MAX_PATH];
  if (mounted && drive[0]) {
    StrCopyW(text, drive, MAX_PATH, Terminator::kForce);
    if (readOnly) {
      wchar_t suffix[MAX_PATH];
      const size_t length = std::wcslen(text);
      StrCopyW(text + length, ResText(IDS_READ_ONLY_SUFFIX, suffix),
               static_cast<int>(std::size(text) - length), Terminator::kForce);
    }
  } else {
    ResText(IDS_NOT_MOUNTED, text);
  }
  SetText(page, IDC_DRIVE, text);
}

void ShowFullAccess(HWND page, const ContainerHeaderInfo& info, bool mounted, bool readOnly) {
  if (!GetDlgItem(page, IDC_FULL_ACCESS)) return;
  wchar_t computer[kComputerNameChars] = {};
  DWORD computerChars = kComputerNameChars - 1;
  GetComputerNameW(computer, &computerChars);

  wchar_t text[kFullAccessChars] = {};
  const bool hasOwner = info.owner[0] != 0;
  if ((mounted && !readOnly) ||
      (hasOwner && CompareStringOrdinal(info.owner, -1, computer, -1, TRUE) == CSTR_EQUAL) ||
      (mounted && !hasOwner)) {
    ResText(IDS_MY_COMPUTER, text);
  } else if (hasOwner) {
    // The owner's name is the header's data: it is only ever an argument of the format.
    wchar_t format[kFullAccessChars];
    FormatBuf(text, kFullAccessChars, ResText(IDS_FROM_COMPUTER, format, CheckPlaceholders::kYes),
              info.owner);
  } else if (info.layout != HeaderLayout::kReEncrypted) {
    ResText(IDS_NOT_MOUNTED, text);
  }
  SetText(page, IDC_FULL_ACCESS, text);
}

wchar_t* NameOrUndefined(bool found, wchar_t* buffer, int size) {
  if (!found && size > 0) StrCopyW(buffer, kUndefined, size, Terminator::kForce);
  return buffer;
}

}  // namespace

wchar_t* GetAlgorithmText(uint32_t id, wchar_t* buffer, int size) {
  return NameOrUndefined(GetAlgorithmName(id, buffer, size * sizeof(wchar_t)), buffer, size);
}

wchar_t* GetKeyGeneratorText(uint32_t id, wchar_t* buffer, int size) {
  return NameOrUndefined(GetKeyGeneratorName(id, buffer, size * sizeof(wchar_t)), buffer, size);
}

void ShowContainerInfo(HWND page, const wchar_t* container) {
  wchar_t drive[MAX_PATH] = {};
  bool readOnly = false;
  const bool mounted = g_productLink.GetMountInfo(drive, container, &readOnly);
  SetText(page, IDC_PATH, container);

  uint8_t header[kContainerHeaderSize] = {};
  if (const UINT error = ReadHeaderBytes(container, header)) {
    ShowFileError(page, container, error);
    return;
  }
  ContainerHeaderInfo info;
  ReadContainerHeader(header, info);
  ShowHeaderFields(page, info);

  // A mounted container keeps its mount point; only an unmounted one shows the auto-mount drive.
  const bool autoMount = g_productLink.GetAutoMount(container, mounted ? nullptr : drive);
  if (const HWND box = GetDlgItem(page, IDC_AUTO_MOUNT))
    SendMessageW(box, BM_SETCHECK, autoMount ? BST_CHECKED : BST_UNCHECKED, 0);
  FillFreeDrives(page, 0);
  UpdateDriveCombo(page, drive);

  ShowDrive(page, mounted, drive, readOnly);
  ShowFullAccess(page, info, mounted, readOnly);
}

void FillFreeDrives(HWND page, DWORD offeredMask) {
  const HWND list = GetDlgItem(page, IDC_DRIVE_LIST);
  if (!list) return;
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  const DWORD used = GetLogicalDrives();
  for (wchar_t letter = L'D'; letter <= L'Z'; ++letter) {
    const DWORD bit = 1u << (letter - L'A');
    if ((used & bit) && !(offeredMask & bit)) continue;
    const wchar_t text[] = {letter, L':', 0};
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
}

void UpdateDriveCombo(HWND page, const wchar_t* drive) {
  const HWND list = GetDlgItem(page, IDC_DRIVE_LIST);
  if (!list) return;
  EnableWindow(list, IsDlgButtonChecked(page, IDC_AUTO_MOUNT) == BST_CHECKED);
  if (drive && drive[0]) {
    wchar_t text[MAX_PATH];
    StrCopyW(text, drive, MAX_PATH, Terminator::kForce);
    const size_t length = std::wcslen(text);
    if (length > 0 && text[length - 1] == L'\\') text[length - 1] = 0;
    LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(text));
    if (index == CB_ERR)
      index = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(list, CB_SETCURSEL, index < 0 ? 0 : index, 0);
  } else if (SendMessageW(list, CB_GETCURSEL, 0, 0) == CB_ERR) {
    SendMessageW(list, CB_SETCURSEL, 0, 0);
  }
}

}  // namespace orvelline
