#include "shellext/pages/archive_page.h"

#include <commctrl.h>

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "core/memory/owned.h"
#include "core/text/bounded_text.h"
#include "resources/ids.h"
#include "services/files/long_path.h"
#include "services/files/temp_names.h"
#include "services/language/dialog_translation.h"
#include "services/language/resource_strings.h"
#include "services/ui/window_controls.h"
#include "shellext/launch/command_line.h"
#include "shellext/launch/launchers.h"
#include "shellext/pages/archive_properties.h"
#include "shellext/pages/property_page.h"
#include "shellext/server/boundary.h"
#include "shellext/server/module.h"
#include "shellext/server/shell_ext.h"

namespace orvelline {
namespace {

constexpr wchar_t kPropertiesFilePrefix[] = L"shai";
constexpr int kColumnTitleChars = 80;

struct PropertyColumn {
  UINT titleId;
  int width;
};
constexpr PropertyColumn kPropertyColumns[] = {{IDS_COLUMN_FIELD, 100}, {IDS_COLUMN_VALUE, 219}};

// The whole file; false when it cannot be opened or read, or is empty.
bool ReadWholeFile(const wchar_t* path, std::vector<uint8_t>& bytes) {
  const HandleHolder file(CreateFileLong(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  const DWORD size = GetFileSize(file.Get(), nullptr);
  if (size == INVALID_FILE_SIZE || size == 0) return false;
  bytes.resize(size);
  DWORD read = 0;
  return ReadFile(file.Get(), bytes.data(), size, &read, nullptr) && read == size;
}

// A list without a value column entry keeps that column empty.
bool ShowRows(HWND page, const std::vector<uint8_t>& bytes) {
  const HWND list = GetDlgItem(page, IDC_PROPERTIES);
  if (!list) return false;
  const std::vector<ArchiveProperty> rows = ReadArchiveProperties(bytes);
  for (size_t i = 0; i < rows.size(); ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = const_cast<wchar_t*>(rows[i].field.c_str());
    const int index =
        static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (index >= 0 && !rows[i].value.empty())
      ListSetItemText(list, index, 1, rows[i].value.c_str());
  }
  return true;
}

// A request that the archive program has not yet answered stays no longer than the exchange.
class TempFileDeleter {
 public:
  explicit TempFileDeleter(const wchar_t* filePath) : path(filePath) {}
  TempFileDeleter(const TempFileDeleter&) = delete;
  TempFileDeleter& operator=(const TempFileDeleter&) = delete;
  ~TempFileDeleter() { DeleteFileLong(path); }

 private:
  const wchar_t* path;
};

bool WriteRequest(const wchar_t* path, const wchar_t* archive) {
  const HandleHolder file(CreateFileLong(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!file) return false;
  const auto bytes = static_cast<DWORD>((std::wcslen(archive) + 1) * sizeof(wchar_t));
  DWORD written = 0;
  return WriteFile(file.Get(), archive, bytes, &written, nullptr) && written == bytes;
}

}  // namespace

bool InitPropertyColumns(HWND list) {
  for (int i = 0; i < static_cast<int>(std::size(kPropertyColumns)); ++i) {
    wchar_t title[kColumnTitleChars] = {};
    if (LoadResString(g_hInstance, kPropertyColumns[i].titleId, title, kColumnTitleChars,
                      Translate::kYes, CheckPlaceholders::kNo) <= 0)
      title[0] = 0;
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = kPropertyColumns[i].width;
    column.pszText = title;
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  return true;
}

bool LoadPropertiesAnsi(HWND page, const wchar_t* file) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(file, bytes)) return false;
  if (DetectPropertiesForm(bytes) != PropertiesForm::kStrings) return false;
  return ShowRows(page, bytes);
}

bool LoadPropertiesText(HWND page, const wchar_t* file) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(file, bytes)) return false;
  if (DetectPropertiesForm(bytes) == PropertiesForm::kStrings)
    return LoadPropertiesAnsi(page, file);
  return ShowRows(page, bytes);
}

bool FillArchiveProperties(HWND page, const ArchivePageData& block) {
  wchar_t path[MAX_PATH] = {};
  if (!CreateTempFileName(path, kPropertiesFilePrefix)) return false;
  const TempFileDeleter deleter(path);
  if (!WriteRequest(path, block.archive)) return false;
  const int answer = RunProgram(true, block.program, kPropertiesCommand, path);
  if (answer == kNotStarted || answer == 0) return false;
  return LoadPropertiesText(page, path);
}

INT_PTR CALLBACK ArchivePageDlgProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      TranslatePropertyPage(page);
      const auto* block = KeepPageBlock<ArchivePageData>(page, lParam);
      if (!block) return FALSE;
      SetDlgItemTextW(page, IDC_PATH, block->archive);
      if (const HWND list = GetDlgItem(page, IDC_PROPERTIES)) InitPropertyColumns(list);
      // No exception may leave a dialog procedure; without memory the page shows the rows
      // that it could insert.
      Guarded([&] { return FillArchiveProperties(page, *block) ? S_OK : S_FALSE; });
      ForgetPageBlock(page);
      return TRUE;
    }
    case WM_DESTROY:
      ForgetPageBlock(page);
      return TRUE;
    case WM_COMMAND:
    case WM_NOTIFY:
      return TRUE;
    default:
      return FALSE;
  }
}

void CShellExt::AddArchivePage(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam) {
  // Without a block the page still comes, showing only its template.
  auto* block = static_cast<ArchivePageData*>(std::calloc(1, sizeof(ArchivePageData)));
  if (block) {
    StrCopyW(block->program, m_archiverExe, MAX_PATH, Terminator::kForce);
    StrCopyW(block->archive, m_pageFile, MAX_PATH, Terminator::kForce);
  }
  AddPropertyPage(addPage, lParam,
                  {IDD_ARCHIVE_PAGE, ArchivePageDlgProc, IDS_ARCHIVE_PAGE_TITLE, block});
}

}  // namespace orvelline
