// Windows' own programs played by the recording stand-in: copies of it in a scratch folder that
// the Windows and system folders are patched to, and the log of how each copy was started.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {

class RecordedPrograms {
 public:
  RecordedPrograms() {
    SetEnvironmentVariableW(L"RECORDER_LOG", LogPath().c_str());
    SetEnvironmentVariableW(L"RECORDER_ECHO", nullptr);
    SetEnvironmentVariableW(L"RECORDER_EXIT", nullptr);
    SetEnvironmentVariableW(L"RECORDER_SLEEP", nullptr);
  }
  RecordedPrograms(const RecordedPrograms&) = delete;
  RecordedPrograms& operator=(const RecordedPrograms&) = delete;
  ~RecordedPrograms() { SetEnvironmentVariableW(L"RECORDER_LOG", nullptr); }

  // Puts a copy of the stand-in at `name` below the folder, and returns its path.
  std::wstring Add(const std::wstring& name) const {
    const std::wstring path = folder.File(name);
    Require(CopyFileW(BuiltFile(L"recorder.exe").c_str(), path.c_str(), FALSE), "copy recorder");
    return path;
  }
  const std::wstring& Folder() const { return folder.Path(); }

  // Starts() once `expected` starts are in, or after five seconds, for programs started without
  // a wait.
  std::vector<std::vector<std::wstring>> StartsAfter(size_t expected) const {
    for (int i = 0; i < 100 && Starts().size() < expected; ++i) Sleep(50);
    return Starts();
  }

  // One entry per start: the program's file name, then its arguments.
  std::vector<std::vector<std::wstring>> Starts() const {
    std::vector<std::vector<std::wstring>> starts;
    if (!IsOnDisk(LogPath())) return starts;
    const std::wstring log = FromUtf8(FileBytes(LogPath()));
    size_t lineStart = 0;
    for (size_t end; (end = log.find(L'\n', lineStart)) != std::wstring::npos;
         lineStart = end + 1) {
      std::vector<std::wstring> fields;
      const std::wstring line = log.substr(lineStart, end - lineStart);
      size_t fieldStart = 0;
      for (size_t tab; (tab = line.find(L'\t', fieldStart)) != std::wstring::npos;
           fieldStart = tab + 1) {
        fields.push_back(Unescaped(line.substr(fieldStart, tab - fieldStart)));
      }
      fields.push_back(Unescaped(line.substr(fieldStart)));
      starts.push_back(fields);
    }
    return starts;
  }

 private:
  std::wstring LogPath() const { return logFolder.Path(L"starts.log"); }

  // A field of the log as the program received it.
  static std::wstring Unescaped(const std::wstring& field) {
    std::wstring text;
    for (size_t i = 0; i < field.size(); ++i) {
      if (field[i] != L'\\' || i + 1 == field.size()) {
        text += field[i];
        continue;
      }
      const wchar_t escaped = field[++i];
      text += escaped == L't' ? L'\t' : escaped == L'r' ? L'\r' : escaped == L'n' ? L'\n' : escaped;
    }
    return text;
  }

  ScratchFolder folder;
  ScratchFolder logFolder;
};

// Windows' system folder is the recorded programs' folder while this lives.
inline auto SystemFolderAt(const std::wstring& folder) {
  return PATCH_IMPORT(ThisProgram(), GetSystemDirectoryW, [folder](wchar_t* out, UINT size) {
    return static_cast<UINT>(lstrlenW(lstrcpynW(out, folder.c_str(), static_cast<int>(size))));
  });
}

inline auto WindowsFolderAt(const std::wstring& folder) {
  return PATCH_IMPORT(ThisProgram(), GetWindowsDirectoryW, [folder](wchar_t* out, UINT size) {
    return static_cast<UINT>(lstrlenW(lstrcpynW(out, folder.c_str(), static_cast<int>(size))));
  });
}

}  // namespace orvelline
