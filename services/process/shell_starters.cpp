#include "services/process/shell_starters.h"

#include <initializer_list>

#include "core/memory/owned.h"
#include "core/text/format.h"
#include "core/text/wide_string.h"
#include "services/files/long_path.h"
#include "services/files/paths.h"
#include "services/language/resource_strings.h"
#include "services/process/command_line.h"
#include "services/process/process_starter.h"
#include "services/system/app_context.h"
#include "services/system/windows_version.h"

namespace orvelline {
namespace {

// The quoted "<Windows folder>\<program>", a blank and `rest`, built whole however long the
// path: a line cut short would lose its closing quote or name another file. False when the
// Windows folder cannot be had.
bool WindowsProgramLine(cWCS& line, const wchar_t* program,
                        std::initializer_list<const wchar_t*> rest) {
  cWCS path;
  if (!GetWindowsFolderPath(path, WindowsFolder::kWindows, program)) return false;
  line.Assign(L"");
  AppendArgument(line, path.Text(), Quotes::kAlways);
  line.Append(L' ');
  for (const wchar_t* part : rest) line.Append(part);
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
  return WindowsProgramLine(line, L"explorer.exe", {L"/select, \"", path, L"\""}) &&
         Start(line, Wait::kNone);
}

bool ShowInExplorer(const wchar_t* path) {
  if (!path || !IsWindowsXPOrLater() || !PathExists(path)) return false;
  cWCS line;
  return WindowsProgramLine(line, L"Explorer.exe", {L"/select, \"", path, L"\""}) &&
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
  return WindowsProgramLine(line, L"Notepad.exe", {L"\"", found.Text(), L"\""}) &&
         Start(line, wait ? Wait::kBlocking : Wait::kNone);
}

}  // namespace orvelline
