// The extension object's command role: the launcher of the chosen item.
#include <mutex>
#include <string>
#include <string_view>

#include "core/text/bounded_text.h"
#include "core/text/wide_string.h"
#include "services/files/long_path.h"
#include "services/files/volumes.h"
#include "services/process/process_starter.h"
#include "services/system/version_resource.h"
#include "shellext/launch/command_line.h"
#include "shellext/launch/launchers.h"
#include "shellext/launch/list_file.h"
#include "shellext/menu/context_menu.h"
#include "shellext/product/product_link.h"
#include "shellext/server/boundary.h"
#include "shellext/server/shell_ext.h"

namespace orvelline {
namespace {

// The oldest wiping program that reads the list files written here.
constexpr wchar_t kWiperListVersion[] = L"3.04";
constexpr int kVersionCapacity = 200;
constexpr int kLauncherLine = 780;
constexpr int kArchiveFileLine = 1040;

// The wiping program's version, read at its first command in the process and written once, so
// that no thread sees it half written.
wchar_t g_wiperVersion[kVersionCapacity];
std::once_flag g_wiperVersionRead;

// Starts a whole line, or reports why it was refused.
HRESULT StartLine(const cCommandLine& line) {
  if (!line.IsComplete()) {
    ShowStartError(line.Error(), line.Text());
    return kNotStarted;
  }
  return RunCommandLine(line.Text());
}

// The selection as a launcher passes it: one item as its path, or several in a list file.
// False, with the error shown, when neither could be had whole.
bool AddSelection(cCommandLine& line, cFileList& list, bool alwaysList,
                  const wchar_t* firstLine = nullptr) {
  if (!alwaysList && list.GetCount() == 1) {
    wchar_t name[MAX_PATH];
    if (list.GetFile(0, name, MAX_PATH)) {
      line.Arg(name);
      return true;
    }
  } else if (const wchar_t* path = list.WriteListFile(firstLine)) {
    line.ListFile(path);
    return true;
  }
  ShowStartError(GetLastError(), line.Text());
  return false;
}

// Whether the selection holds the root of a drive, a share or a volume, or a mount point: a delete
// or a move of one would take every file of the volume.
bool HoldsAVolumeRoot(const cFileList& list) {
  bool found = false;
  list.ForEachFile([&](std::wstring_view name) {
    found = IsVolumeRootPath(std::wstring(name).c_str());
    return !found;
  });
  return found;
}

// The launcher of each menu item, in the order in which a chosen offset looks for its slot.
struct Command {
  UINT CShellExt::* slot;
  HRESULT (*run)(CShellExt& object, HDROP drop);
};
constexpr Command kCommands[] = {
    {&CShellExt::m_idMakeSfx,
     [](CShellExt& o, HDROP) {
       return o.RunArchiverFileCommand(false, kMakeSelfExtractedCommand, o.m_firstFile, nullptr);
     }},
    {&CShellExt::m_idDecryptHere,
     [](CShellExt& o, HDROP) {
       return o.RunArchiverFileCommand(false, kDecryptCommand, o.m_firstFile, nullptr);
     }},
    {&CShellExt::m_idAddTo,
     [](CShellExt& o, HDROP d) {
       return o.RunArchiverCommand(d, CShellExt::kArchiverAdd, nullptr);
     }},
    {&CShellExt::m_idEncryptArchive,
     [](CShellExt& o, HDROP d) {
       return o.RunArchiverCommand(d, CShellExt::kArchiverEncrypt, nullptr);
     }},
    {&CShellExt::m_idAddToExe,
     [](CShellExt& o, HDROP d) {
       wchar_t target[MAX_PATH];
       if (!o.ExecutableArchivePath(target)) {
         ShowStartError(ERROR_FILENAME_EXCED_RANGE, o.m_firstFile);
         return kNotStarted;
       }
       return o.RunArchiverCommand(d, CShellExt::kArchiverAdd, target);
     }},
    {&CShellExt::m_idSend,
     [](CShellExt& o, HDROP d) {
       return o.RunArchiverCommand(d, CShellExt::kArchiverSend, nullptr);
     }},
    {&CShellExt::m_idWipeMove,
     [](CShellExt& o, HDROP d) { return o.RunWiperCommand(false, d, o.m_dropFolder); }},
    {&CShellExt::m_idWipeDelete,
     [](CShellExt& o, HDROP d) { return o.RunWiperCommand(false, d, nullptr); }},
    {&CShellExt::m_idWipeFreeSpace,
     [](CShellExt& o, HDROP d) { return o.RunWiperCommand(true, d, nullptr); }},
    {&CShellExt::m_idDismount,
     [](CShellExt& o, HDROP d) { return o.RunProductCommand(kDismountDriveCommand, d, nullptr); }},
    {&CShellExt::m_idDecryptFolder,
     [](CShellExt& o, HDROP d) { return o.RunProductCommand(kDecryptFolderCommand, d, nullptr); }},
    {&CShellExt::m_idEncryptFolder,
     [](CShellExt& o, HDROP d) { return o.RunProductCommand(kEncryptFolderCommand, d, nullptr); }},
};

}  // namespace

HRESULT CShellExt::InvokeCommand(CMINVOKECOMMANDINFO* info) noexcept {
  return Guarded([&]() -> HRESULT {
    if (!info || !IS_INTRESOURCE(info->lpVerb)) return kNotStarted;
    const UINT offset = LOWORD(reinterpret_cast<UINT_PTR>(info->lpVerb));
    const HDROP drop = SelectionDrop();
    for (const Command& command : kCommands) {
      if (this->*command.slot == offset) return command.run(*this, drop);
    }
    return kNotStarted;
  });
}

HRESULT CShellExt::RunProductCommand(const wchar_t* command, HDROP drop, const wchar_t* extra) {
  wchar_t program[MAX_PATH];
  g_productLink.CopyMainProgramPath(program);
  wchar_t buffer[kLauncherLine];
  cCommandLine line(buffer, kLauncherLine, program);
  // The command word may come with its blank in front of it.
  while (*command == L' ') ++command;
  line.Arg(command).Arg(extra);
  cFileList list(drop);
  if (!line.IsComplete()) return StartLine(line);
  if (!AddSelection(line, list, false)) return kNotStarted;
  return StartLine(line);
}

HRESULT CShellExt::RunArchiverCommand(HDROP drop, int mode, const wchar_t* target) {
  const wchar_t* word = mode == kArchiverSend      ? kSendCommand
                        : mode == kArchiverAdd     ? kAddCommand
                        : mode == kArchiverEncrypt ? kEncryptCommand
                                                   : nullptr;
  if (!word) return kNotStarted;
  wchar_t buffer[kLauncherLine];
  cCommandLine line(buffer, kLauncherLine, m_archiverExe);
  line.Arg(word);
  if (mode != kArchiverSend) line.Arg(target ? target : kAnyArchive);
  if (!line.IsComplete()) return StartLine(line);
  cFileList list(drop);
  if (!AddSelection(line, list, true)) return kNotStarted;
  return StartLine(line);
}

HRESULT CShellExt::RunArchiverFileCommand(bool wait, const wchar_t* command, const wchar_t* first,
                                          const wchar_t* second) {
  wchar_t buffer[kArchiveFileLine];
  cCommandLine line(buffer, kArchiveFileLine, m_archiverExe);
  line.Arg(command).Arg(first).Arg(second);
  if (!line.IsComplete()) return kNotStarted;
  DWORD result = static_cast<DWORD>(kNotStarted);
  const HANDLE process =
      RunProcess(line.Text(), {.wait = wait ? Wait::kBlocking : Wait::kNone, .result = &result});
  // A start that failed leaves its error in the result, which must not pass for an exit code.
  if (process == kRunFailed) return kNotStarted;
  if (wait) return static_cast<HRESULT>(result);
  if (process) CloseHandle(process);
  return S_OK;
}

HRESULT CShellExt::RunWiperCommand(bool freeSpace, HDROP drop, const wchar_t* moveTarget) {
  if (!PathExists(m_wiperExe)) {
    cWCSF text;
    text.Format(L"File '%s'\nDoes not exists", m_wiperExe);
    ShowLauncherError(text.Text());
    return kNotStarted;
  }
  std::call_once(g_wiperVersionRead, [this] {
    UINT size = kVersionCapacity;
    if (!GetFileVersionString(m_wiperExe, g_wiperVersion, size, L"FileVersion") ||
        !g_wiperVersion[0]) {
      StrCopyW(g_wiperVersion, L"0.00", kVersionCapacity, Terminator::kForce);
    }
  });
  if (CompareVersionTexts(g_wiperVersion, kWiperListVersion) < 0) {
    cWCSF text;
    text.Format(L"Invalid version file version\nFile - %s\nVersion - %s", m_wiperExe,
                g_wiperVersion);
    ShowLauncherError(text.Text());
    return kNotStarted;
  }
  wchar_t buffer[kLauncherLine];
  cCommandLine line(buffer, kLauncherLine, m_wiperExe);
  line.Arg(moveTarget ? kWipeMoveCommand : freeSpace ? kFreeSpaceCommand : kDeleteCommand);
  if (!line.IsComplete()) return StartLine(line);
  cFileList list(drop);
  // Only the free-space command is meant for a whole volume; the menu offers the others by the
  // first item alone.
  if (!freeSpace && HoldsAVolumeRoot(list)) {
    ShowStartError(ERROR_ACCESS_DENIED, line.Text());
    return kNotStarted;
  }
  if (!AddSelection(line, list, true, moveTarget)) return kNotStarted;
  return StartLine(line);
}

}  // namespace orvelline
