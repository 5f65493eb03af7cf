// The family's programs as the stand-ins play them: installed into a folder under their own
// names, found through their uninstall entries, and telling the test what they received.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch.h"

namespace orvelline {

// What one run of a stand-in program received.
struct ProgramRun {
  std::wstring commandLine;
  std::wstring folder;
  // As CommandLineToArgvW splits the command line, without the program itself.
  std::vector<std::wstring> arguments;
  // The bytes of each list file that an "@*" argument named, in the order of the arguments.
  std::vector<std::string> lists;
  // The bytes of the file that the last argument named, before the program answered in it.
  std::string request;
};

// The paths of a list file: UTF-16 with a byte-order mark, each line ended by CR and LF. Throws
// when the bytes are not in that form.
std::vector<std::wstring> ListLines(std::string_view bytes);

class FamilyProgram {
 public:
  // Copies the built stand-in `builtName` (such as L"Tevrin-3.03.exe") to `path`.
  FamilyProgram(std::wstring_view builtName, std::wstring path);

  const std::wstring& Path() const { return path; }

  // What the program writes over the file named by its last argument, and the code it exits with.
  void SetReply(std::string_view bytes) const;
  void SetExitCode(int code) const;

  std::vector<ProgramRun> Runs() const;
  // Waits until the program has run at least `count` times; throws after `timeoutMs`.
  std::vector<ProgramRun> WaitForRuns(size_t count, DWORD timeoutMs = 20000) const;
  // Deletes the program's file, so that it can no longer start. A run that has written its record
  // may still be ending, and Wine refuses to delete the file of a running program: the deletion
  // is retried until it holds; throws after `timeoutMs`.
  void Remove(DWORD timeoutMs = 20000) const;

 private:
  std::wstring path;
};

// An uninstall entry of a family program in the 32-bit view, as the installer writes it: the
// quoted path of an uninstaller, one blank, and the path of an existing file in the install folder.
class UninstallEntry {
 public:
  // `folder` has no trailing backslash; the file named in the entry is created there.
  UninstallEntry(const std::wstring& program, const std::wstring& folder);
  // An entry with exactly this command.
  UninstallEntry(const std::wstring& program, const std::wstring& command, std::nullptr_t);

  static constexpr const wchar_t* kKeyPath =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

 private:
  ScratchKey key;
};

}  // namespace orvelline
