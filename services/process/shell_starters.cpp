#include "services/process/shell_starters.h"

#include "core/memory/owned.h"
#include "core/text/format.h"
#include "core/text/wide_string.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"
#include "services/language/resource_strings.h"
#include "services/process/process_starter.h"
#include "services/system/app_context.h"
#include "services/system/windows_version.h"

namespace orvelline {
namespace {

// The command line is the quoted "<Windows folder>\<program>" and the formatted rest. False
// when the Windows folder cannot be had.
bool WindowsProgramLine(cWCS& line, const wchar_t* program, const wchar_t* restFormat,
                        const wchar_t* path) {
  wchar_t windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  cWCSF rest;
  rest.Format(restFormat, path);
  cWCSF start;
  start.Format(L"\"%s\\%s\" ", windows, program);
  line.Assign(start.Text());
  line.Append(rest.Text());
  return true;
}

// Starts the line and closes the process, or hands it back to a waiting caller's wait.
bool Start(const cWCS& line, Wait wait) {
  RunOptions options;
  options.wait = wait;
  const HANDLE process = RunProcess(line.Text(), options);
  if (process == nullptr || process == kRunFailed) return false;
  if (wait == Wait::kNone) CloseHandle(process);
  return true;
}

}  // namespace

bool ExplorerSelect(const wchar_t* path) {
  if (!path) return false;
  cWCS line;
  return WindowsProgramLine(line, L"explorer.exe", L"/select, \"%s\"", path) &&
         Start(line, Wait::kNone);
}

bool ShowInExplorer(const wchar_t* path) {
  if (!path || !IsWindowsXPOrLater() || !PathExists(path)) return false;
  cWCS line;
  return WindowsProgramLine(line, L"Explorer.exe", L"/select, \"%s\"", path) &&
         Start(line, Wait::kNone);
}

bool OpenInNotepad(const wchar_t* path, bool wait) {
  if (!path) return false;
  cWCS found(path);
  if (!PathExists(path) && !FindFileNearModule(found, path, g_appContext.module, kNearModuleOnly)) {
    wchar_t message[2 * MAX_PATH];
    FormatBuf(message, 2 * MAX_PATH, L"File does not exist!\nPath:\n  %s", path);
    ShowMessageBox(g_appContext.ownerWindow, message, g_appContext.Caption(),
                   MB_ICONERROR | MB_TOPMOST);
    return false;
  }
  cWCS line;
  return WindowsProgramLine(line, L"Notepad.exe", L"\"%s\"", found.Text()) &&
         Start(line, wait ? Wait::kBlocking : Wait::kNone);
}

}  // namespace orvelline
